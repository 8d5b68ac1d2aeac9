// A recursive-descent parser that builds the syntax tree (sql_ast.h) of the statements it
// accepts, over the lexer's tokens. A form SQL Server accepts and the stand-in does not is
// refused with "The SQL Server stand-in cannot emulate ..."; text SQL Server would not read
// either fails with its "Incorrect syntax near ..." message.
#pragma once
#include <string>

#include "standin/sql_ast.h"
#include "standin/tsql_lexer.h"

namespace bm::data::standin {

// The refusal of something SQL Server does and the stand-in cannot: "The SQL Server stand-in
// cannot emulate <what>."
[[noreturn]] void refuse(const std::string& what);

// Parses a whole batch as a session with the given QUOTED_IDENTIFIER setting reads it.
ast::Batch parse_batch(const std::string& sql, bool quoted_identifier = false);

class Parser {
 public:
  // The statement's tokens [begin, end) of `t`, read from `source`.
  Parser(const Tokens& t, size_t begin, size_t end, const std::string& source);

  // ALTER TABLE ...: the whole statement (a closing ';' may follow).
  ast::AlterTable alter_table();
  // CREATE | ALTER { PROC[EDURE] | FUNCTION | TRIGGER | VIEW } ...: the header; a body runs to
  // the statement's end.
  ast::CreateRoutine create_routine();
  ast::CreateTable create_table();
  ast::CreateIndex create_index();
  ast::Drop drop();

  // The statements from here to the end, or to the END of a block (sql_statements.cpp). A
  // statement the stand-in cannot emulate becomes a Refused one, which fails when it would run.
  std::vector<ast::Statement> statements(bool in_block);
  ast::Dml dml();  // the head of SELECT, INSERT, UPDATE, DELETE
  ast::Declare declare();
  ast::Set set();
  ast::Exec exec(bool implicit);  // implicit: a procedure named without EXEC
  ast::Truncate truncate();
  ast::Transaction transaction();
  ast::SwitchTriggers switch_triggers();
  ast::Database database();

 private:
  const Token& cur() const { return peek(0); }
  const Token& peek(size_t k = 1) const;
  bool at(const char* word) const { return cur().is_word(word); }
  bool at_op(const char* op) const { return cur().is_op(op); }
  bool accept(const char* word);
  void expect(const char* word);
  void expect_op(const char* op);
  [[noreturn]] void syntax() const;
  void finish();  // nothing but ';' may follow

  std::string name();         // one name
  std::string object_name();  // a possibly qualified name: its last part
  std::vector<std::string> qualified_name();  // its parts
  std::vector<std::string> names();  // name [, name ...]
  std::vector<std::string> key_columns();  // ( name [ASC|DESC] [, ...] )
  ast::Expr expression();                  // as far as an expression goes
  ast::Expr parenthesized();               // ( expression ): the inside
  ast::Expr tokens_between(size_t b, size_t e) const;

  ast::ColumnSpec column_spec();
  ast::Constraint constraint_after(std::string given_name, bool in_column);
  void index_options();  // WITH (...), ON [PRIMARY], TEXTIMAGE_ON [PRIMARY]
  ast::TableElement table_element(bool in_alter);

  void routine_options();  // WITH ENCRYPTION, RECOMPILE, EXECUTE AS ..., ...
  std::vector<ast::Parameter> parameters();
  void view_header(ast::CreateRoutine& r);
  void procedure_header(ast::CreateRoutine& r);
  void function_header(ast::CreateRoutine& r);
  void trigger_header(ast::CreateRoutine& r);
  std::string rest() const;  // the text from the current token to the statement's end

  ast::Statement statement();
  ast::Statement statement_here();
  size_t statement_end(size_t j, bool condition) const;
  ast::Statement simple(size_t end);
  ast::Expr argument();

  const Tokens& t_;
  size_t begin_, i_, end_;
  const std::string& src_;
  // The line reached so far (statements are read in order): where a statement starts.
  size_t line_pos_ = 0;
  int32_t line_ = 1;
  int32_t line_at(size_t offset);
  int loops_ = 0;  // WHILE statements around the current one
};

}  // namespace bm::data::standin
