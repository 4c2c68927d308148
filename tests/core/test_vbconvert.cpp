// Stored texts converted to numbers: one table for the three conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/ErrorTrail.h"
#include "core/TextNumbers.h"

using namespace core;

namespace {

// An outcome: a value, or an error number (13 type mismatch, 6 overflow).
struct Outcome {
  // An empty value means that the conversion raised, and only then does error count.
  std::optional<double> value;
  int error = 0;
};
Outcome V(double v) { return {v, 0}; }
constexpr int Mismatch = 13;
constexpr int Over = 6;
Outcome E(int n) { return {std::nullopt, n}; }

// Each text has three outcomes because the targets differ in range: 32768 overflows CInt but is a
// plain value for CLng and CDbl.
struct Case {
  const char* text;
  Outcome cint, clng, cdbl;
};

// Turns a conversion into an Outcome, so that raising and returning can be compared alike. A
// double holds each 32-bit integer exactly, so the cast loses nothing. An exception other than
// TrailError is not caught here and fails the test.
template <class F>
Outcome run(F&& f) {
  try {
    return V(static_cast<double>(f()));
  } catch (const TrailError& e) {
    return E(e.number);
  }
}

// The ASSERT leaves only this function, before the empty optional would be read. The caller goes
// on, so a wrong CInt does not hide the results of CLng and CDbl for the same text.
void expectOutcome(const Outcome& got, const Outcome& want, const char* what, const char* text) {
  if (want.value) {
    ASSERT_TRUE(got.value.has_value()) << what << "(\"" << text << "\") raised " << got.error;
    EXPECT_DOUBLE_EQ(*got.value, *want.value) << what << "(\"" << text << "\")";
  } else {
    EXPECT_FALSE(got.value.has_value()) << what << "(\"" << text << "\") gave " << got.value.value_or(0);
    EXPECT_EQ(got.error, want.error) << what << "(\"" << text << "\")";
  }
}

class Conversions : public ::testing::TestWithParam<Case> {};

TEST_P(Conversions, AsTheSettingsReaderExpects) {
  const Case& c = GetParam();
  const QString t = QString::fromUtf8(c.text);
  expectOutcome(run([&] { return CInt(t); }), c.cint, "CInt", c.text);
  expectOutcome(run([&] { return CLng(t); }), c.clng, "CLng", c.text);
  expectOutcome(run([&] { return CDbl(t); }), c.cdbl, "CDbl", c.text);
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range
// check, so 32767.5 becomes 32768 and overflows CInt, while 32766.5 becomes 32766 and fits. Hex
// digits that fill 16 or 32 bits are read as signed: &HFFFF is -1, though decimal 65535 stays
// 65535, and &H10000 is 65536. 1E400 is too large even for CDbl, whereas 1e-400 quietly becomes 0.
// Blanks and tabs around a number are accepted, but not inside it.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(
        Case{"0", V(0), V(0), V(0)}, Case{"180", V(180), V(180), V(180)},
        Case{"  -42 ", V(-42), V(-42), V(-42)}, Case{"+7", V(7), V(7), V(7)},
        Case{"\t65535", E(Over), V(65535), V(65535)},
        Case{"32767", V(32767), V(32767), V(32767)}, Case{"32768", E(Over), V(32768), V(32768)},
        Case{"-32768", V(-32768), V(-32768), V(-32768)}, Case{"-32769", E(Over), V(-32769), V(-32769)},
        Case{"2147483647", E(Over), V(2147483647.0), V(2147483647.0)},
        Case{"2147483648", E(Over), E(Over), V(2147483648.0)},
        Case{"-2147483648", E(Over), V(-2147483648.0), V(-2147483648.0)},
        Case{"2.5", V(2), V(2), V(2.5)}, Case{"3.5", V(4), V(4), V(3.5)}, Case{"-2.5", V(-2), V(-2), V(-2.5)},
        Case{"0.5", V(0), V(0), V(0.5)}, Case{"1.5", V(2), V(2), V(1.5)}, Case{"2.51", V(3), V(3), V(2.51)},
        Case{"32767.5", E(Over), V(32768), V(32767.5)}, Case{"32766.5", V(32766), V(32766), V(32766.5)},
        Case{".5", V(0), V(0), V(0.5)}, Case{"5.", V(5), V(5), V(5)},
        Case{"1e3", V(1000), V(1000), V(1000)}, Case{"1.5D2", V(150), V(150), V(150)},
        Case{"1E400", E(Over), E(Over), E(Over)}, Case{"1e-400", V(0), V(0), V(0)},
        Case{"&H10", V(16), V(16), V(16)}, Case{"&hff", V(255), V(255), V(255)},
        Case{"&HFFFF", V(-1), V(-1), V(-1)}, Case{"&H10000", E(Over), V(65536), V(65536)},
        Case{"&HFFFFFFFF", V(-1), V(-1), V(-1)}, Case{"&H100000000", E(Over), E(Over), E(Over)},
        Case{"&O17", V(15), V(15), V(15)}, Case{"&H", E(Mismatch), E(Mismatch), E(Mismatch)},
        Case{"&HG1", E(Mismatch), E(Mismatch), E(Mismatch)},
        Case{"[NOT FOUND]", E(Mismatch), E(Mismatch), E(Mismatch)}, Case{"", E(Mismatch), E(Mismatch), E(Mismatch)},
        Case{" ", E(Mismatch), E(Mismatch), E(Mismatch)}, Case{"12abc", E(Mismatch), E(Mismatch), E(Mismatch)},
        Case{"1,5", E(Mismatch), E(Mismatch), E(Mismatch)}, Case{"1 2", E(Mismatch), E(Mismatch), E(Mismatch)},
        Case{"-", E(Mismatch), E(Mismatch), E(Mismatch)}, Case{".", E(Mismatch), E(Mismatch), E(Mismatch)},
        Case{"1e", E(Mismatch), E(Mismatch), E(Mismatch)}, Case{"inf", E(Mismatch), E(Mismatch), E(Mismatch)},
        Case{"nan", E(Mismatch), E(Mismatch), E(Mismatch)}, Case{"0x10", E(Mismatch), E(Mismatch), E(Mismatch)},
        Case{"True", E(Mismatch), E(Mismatch), E(Mismatch)}));

// FAIL() is reached only if the conversion returns. It records a failure and leaves the test, so
// the handler for TrailError cannot swallow it.
TEST(Conversions, ErrorsCarryTheirDescriptions) {
  try {
    CInt(QStringLiteral("[NOT FOUND]"));
    FAIL();
  } catch (const TrailError& e) {
    EXPECT_EQ(e.description, QStringLiteral("Type mismatch"));
  }
  try {
    CInt(QStringLiteral("40000"));
    FAIL();
  } catch (const TrailError& e) {
    EXPECT_EQ(e.description, QStringLiteral("Overflow"));
  }
  // The conversions take numbers as well as texts. NaN fits no integer and raises, and -0.5 goes
  // to the even neighbour, 0.
  EXPECT_THROW(CLng(std::nan("")), TrailError);
  EXPECT_EQ(CInt(-0.5), 0);
  EXPECT_EQ(CLng(1e9), 1000000000);
}

}  // namespace
