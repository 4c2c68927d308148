// Mail server answers: any bytes as a message list (LIST) and as a message's
// headers (TOP n 0), read the way the mail check reads them.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "platform/MailClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const int count = platform::countListedMessages(answer);
  if (count < 0 || count > answer.size()) __builtin_trap();
  const platform::MailHeader h = platform::parseMailHeaders(answer);
  if (h.subject.isEmpty() || h.date.isEmpty()) __builtin_trap();  // "'" when missing
  return 0;
}
