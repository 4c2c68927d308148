// Mouse recording files (".mrf"): any bytes read as a recording. A file is
// either refused with a reason or gives samples that its records hold; what
// is read, written again, reads back the same.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "automation/MouseRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const automation::DecodedRecording r = automation::decodeMouseRecording(bytes);
  if (!r.problem.isEmpty()) {
    if (!r.samples.empty()) __builtin_trap();
    return 0;
  }
  const auto n = static_cast<qsizetype>(r.samples.size());
  if (n > automation::kMaxMouseSamples || automation::kMouseStepBytes * (n + 1) > bytes.size()) __builtin_trap();
  const QByteArray saved = automation::encodeMouseRecording(r.samples);
  if (saved.size() != automation::kMouseStepBytes * (n + 1)) __builtin_trap();
  const automation::DecodedRecording again = automation::decodeMouseRecording(saved);
  if (!again.problem.isEmpty() || again.samples.size() != r.samples.size()) __builtin_trap();
  for (std::size_t i = 0; i < r.samples.size(); ++i) {
    automation::MouseStep a = r.samples[i];
    a.Count = 0;
    if (!(again.samples[i] == a)) __builtin_trap();
  }
  return 0;
}
