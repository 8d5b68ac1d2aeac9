#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

#include "data/cp936.h"

namespace bm::data::cp936 {

namespace {

struct Close {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// A converter keeps state between calls, so each thread has its own; every call stops at the
// first sequence or character without a mapping instead of substituting.
UConverter* converter() {
  thread_local std::unique_ptr<UConverter, Close> c = [] {
    UErrorCode e = U_ZERO_ERROR;
    std::unique_ptr<UConverter, Close> conv(ucnv_open("windows-936", &e));
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
    ucnv_setFallback(conv.get(), false);
    if (U_FAILURE(e)) conv.reset();
    return conv;
  }();
  return c.get();
}

}  // namespace

bool decode(const std::string& bytes, std::u16string& out) {
  UConverter* c = converter();
  if (!c) return false;
  ucnv_resetToUnicode(c);
  out.resize(bytes.size() + 1);
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                            bytes.data(), static_cast<int32_t>(bytes.size()), &e);
  if (U_FAILURE(e)) return false;
  out.resize(static_cast<size_t>(n));
  return true;
}

bool encode(const std::u16string& text, std::string& out) {
  UConverter* c = converter();
  if (!c) return false;
  ucnv_resetFromUnicode(c);
  out.resize(text.size() * 2 + 1);
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &e);
  if (U_FAILURE(e)) return false;
  out.resize(static_cast<size_t>(n));
  // ICU leaves out, without a word, characters such as the soft hyphen that it deems ignorable:
  // what does not read back as the text given has lost something.
  std::u16string back;
  return decode(out, back) && back == text;
}

}  // namespace bm::data::cp936
