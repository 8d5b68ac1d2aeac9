// The insert path alone, without the copy job's checks: the rows of a source table read by one
// thread and inserted by K writer attachments of the target, each on a thread of its own and
// committing its own chunks. Measures how far parallel writers could take a copy job on this
// machine before any of it is built into the copy job.
#include "bench/insert_paths.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "data/connection.h"
#include "data/driver.h"
#include "data/query.h"

namespace bm::bench {

namespace {

using Chunk = std::vector<std::vector<data::Value>>;

// A bounded queue of chunks: the reader waits when writers fall behind, so memory stays flat.
class ChunkQueue {
 public:
  explicit ChunkQueue(size_t capacity) : capacity_(capacity) {}
  void push(Chunk chunk) {
    std::unique_lock<std::mutex> lock(m_);
    not_full_.wait(lock, [&] { return q_.size() < capacity_; });
    q_.push_back(std::move(chunk));
    not_empty_.notify_one();
  }
  void close() {
    std::lock_guard<std::mutex> lock(m_);
    closed_ = true;
    not_empty_.notify_all();
  }
  bool pop(Chunk& out) {
    std::unique_lock<std::mutex> lock(m_);
    not_empty_.wait(lock, [&] { return !q_.empty() || closed_; });
    if (q_.empty()) return false;
    out = std::move(q_.front());
    q_.pop_front();
    not_full_.notify_one();
    return true;
  }

 private:
  std::mutex m_;
  std::condition_variable not_full_, not_empty_;
  std::deque<Chunk> q_;
  size_t capacity_;
  bool closed_ = false;
};

}  // namespace

double parallel_inserts(data::Connection& source, const std::string& select, const std::string& target_path,
                        const std::string& table, int writers, size_t chunk_rows) {
  auto t = std::chrono::steady_clock::now();
  ChunkQueue queue(static_cast<size_t>(writers) * 2);
  std::vector<std::thread> threads;
  std::mutex error_m;
  std::string error;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      try {
        data::Connection c("W" + std::to_string(w), data::DriverKind::INTRBASE,
                           data::profiles::file_profile(target_path));
        data::Session& s = c.session();
        auto info = s.describe_table(table);
        std::vector<std::string> columns;
        for (const auto& col : info.columns) columns.push_back(col.name);
        auto insert = s.prepare_insert(table, columns);
        Chunk chunk;
        while (queue.pop(chunk)) {
          s.begin();
          for (const auto& row : chunk) insert->execute(row);
          s.commit();
        }
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(error_m);
        error = e.what();
      }
    });
  }
  {
    data::Query q("reader", source);
    q.set_sql(select);
    q.open();
    Chunk chunk;
    std::vector<data::Value> row;
    while (q.fetch_into(row)) {
      chunk.push_back(row);
      if (chunk.size() == chunk_rows) queue.push(std::move(chunk)), chunk.clear();
    }
    if (!chunk.empty()) queue.push(std::move(chunk));
  }
  queue.close();
  for (auto& th : threads) th.join();
  if (!error.empty()) throw std::runtime_error(error);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace bm::bench
