// The designer's check of a macro script before it is saved: which scripts
// pass, which step is refused and why, and what the user is told.
#include <gtest/gtest.h>

#include "automation/MacroCheck.h"

namespace {

using automation::MacroCheck;
using commands::Section;
using V = MacroCheck::Verdict;

// Two programs, one web site, three keystroke commands, no mouse script.
int counts(Section s) {
  switch (s) {
    case Section::Programs: return 2;
    case Section::WebSites: return 1;
    case Section::SendKeys: return 3;
    default: return 0;
  }
}

struct Case {
  const char* script;
  V verdict;
  const char* step;  // the refused step
  bool speaks = false;
};

TEST(MacroCheck, Table) {
  const Case cases[] = {
      {"#p1#h25#shello", V::Ok, "", true},
      {"#p2#w1#k3#r#<#>#^#aWave", V::Ok, "", true},
      {"##p1###h 5 ", V::Ok, ""},  // doubled separators and blanks around a number pass
      {"p1#h0", V::Ok, ""},
      {"", V::NoSteps, ""},
      {"####", V::NoSteps, ""},
      {"#P1", V::UnknownLetter, "#P1"},  // letters compare with their case
      {"#shello#1", V::UnknownLetter, "#1", true},
      {"#x#p9", V::UnknownLetter, "#x"},  // the first refused step is the one told
      {"#p0", V::NoSuchRecord, "#p0"},
      {"#p3", V::NoSuchRecord, "#p3"},
      {"#m1", V::NoSuchRecord, "#m1"},
      {"#k4", V::NoSuchRecord, "#k4"},
      {"#p", V::BadNumber, "#p"},
      {"#pone", V::BadNumber, "#pone"},
      {"#p1.5", V::BadNumber, "#p1.5"},
      {"#p-1", V::BadNumber, "#p-1"},
      {"#sgo#wild", V::BadNumber, "#wild", true},  // a "#" typed into a spoken text splits it
      {"#h", V::BadHold, "#h"},
      {"#h2.5", V::BadHold, "#h2.5"},
      {"#h-3", V::BadHold, "#h-3"},
      {"#h32768", V::BadHold, "#h32768"},
      {"#h32767", V::Ok, ""},
  };
  for (const Case& c : cases) {
    const MacroCheck got = automation::checkMacroScript(QString::fromUtf8(c.script), counts);
    EXPECT_EQ(got.verdict, c.verdict) << c.script;
    EXPECT_EQ(got.step, QString::fromUtf8(c.step)) << c.script;
    EXPECT_EQ(got.speaks, c.speaks) << c.script;
  }
}

TEST(MacroCheck, MessagesNameTheStepAndWhatIsStored) {
  auto message = [](const char* script) {
    return automation::macroCheckMessage(automation::checkMacroScript(QString::fromUtf8(script), counts), counts);
  };
  EXPECT_EQ(message("#p3"), "The step \"#p3\" names no stored program: there are 2 programs.");
  EXPECT_EQ(message("#w2"), "The step \"#w2\" names no stored web site: there is 1 web site.");
  EXPECT_EQ(message("#kx"), "The step \"#kx\" must be followed by the number of a stored keystroke command.");
  EXPECT_EQ(message("#h"), "The step \"#h\" must hold a whole number of seconds from 0 to 32767.");
  EXPECT_EQ(message("###"), "This macro script holds no steps. Add at least one step before saving it.");
  EXPECT_EQ(message("#p1"), "");
}

}  // namespace
