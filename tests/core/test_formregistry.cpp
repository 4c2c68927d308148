// The form registry: windows by name, loading, hiding, unloading, CloseAll,
// and the splash window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCloseEvent>
#include <QLineEdit>

#include "TestHelpers.h"
#include "core/AppState.h"
#include "core/SplashWindow.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "platform/InstanceChannel.h"
#include "platform/Service.h"

namespace {

// A stand-in window that counts its loads and notes its unloads.
struct Log {
  // Raised by the StandIn constructor alone, so it tells a newly built window from one that was
  // only shown again.
  int loads = 0;
  std::vector<QString> unloads;
};
// One Log is shared by every window and test here, so SetUp has to assign a new one or counts from
// the test before would leak in.
Log& log() {
  static Log l;
  return l;
}

// Loads are noted at construction and unloads at the close event, so a window destroyed without
// being closed leaves no entry in unloads.
class StandIn : public QWidget {
 public:
  explicit StandIn(const QString& name) {
    setObjectName(name);
    ++log().loads;
    box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("Text1"));
  }
  QLineEdit* box;

 protected:
  void closeEvent(QCloseEvent* e) override {
    log().unloads.push_back(objectName());
    e->accept();
  }
};

class FormRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::resetFormRegistryForTests();
    core::appState() = core::AppState{};
    log() = Log{};
    // The lambda copies n: the list of names is gone after the loop, while the factory is called
    // later. Form17 gets no factory here.
    for (const QString& n : {QStringLiteral("Form3"), QStringLiteral("frmAbout"), QStringLiteral("Form4"),
                             QStringLiteral("Form5"), QStringLiteral("Form6"), QStringLiteral("Form7")})
      core::provideForm(n, [n] { return new StandIn(n); });
    // Has to follow every reset: without it even Form3 cannot be opened, as the last bad-name case
    // shows.
    core::fillFormRegistry();
  }
  void TearDown() override {
    // The hook set by a test may refer to that test's local variables, which no longer exist at
    // this point.
    core::setEndProcessHook(nullptr);
    core::resetFormRegistryForTests();
  }
  testing_support::ProgramFolder folder_;
};

TEST_F(FormRegistryTest, ThirtyNamesInTheirOrder) {
  const QStringList& n = core::formNames();
  ASSERT_EQ(n.size(), 30);
  EXPECT_EQ(n.first(), QStringLiteral("frmsetup"));
  EXPECT_EQ(n.at(2), QStringLiteral("Form1"));
  EXPECT_EQ(n.at(5), QStringLiteral("frmCallList"));
  EXPECT_EQ(n.at(22), QStringLiteral("frmOptions"));
  EXPECT_EQ(n.last(), QStringLiteral("frmAlert6"));
  // Checked without case because lookups ignore case too; an entry spelled FRMMAIN would count as
  // registered.
  for (const char* notRegistered : {"frmMain", "frmLoading", "frmUnloading", "frmShowError"})
    EXPECT_FALSE(n.contains(QString::fromLatin1(notRegistered), Qt::CaseInsensitive));
  // The dictation window is not registered, but is provided and opened by
  // name the same way; the other direct windows are not.
  EXPECT_EQ(core::directFormNames(), QStringList{QStringLiteral("frmMain")});
  EXPECT_TRUE(core::provideForm(QStringLiteral("frmMain"), [] { return new QWidget; }));
  EXPECT_FALSE(core::provideForm(QStringLiteral("frmUnloading"), [] { return new QWidget; }));
}

TEST_F(FormRegistryTest, NamesCompareWithoutCase) {
  core::loadForm(QStringLiteral("FORM3"));
  // Three spellings meet here: FORM3 loads, form3 finds, and the window itself carries Form3, the
  // spelling SetUp gave its factory.
  QWidget* w = core::loadedForm(QStringLiteral("form3"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->objectName(), QStringLiteral("Form3"));
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(log().loads, 1);
  core::loadForm(QStringLiteral("Form3"));  // already loaded: only shown
  EXPECT_EQ(log().loads, 1);
}

struct BadName {
  const char* name;
  // False empties the registry before the attempt, so the name is asked for too early.
  bool fill;
};

TEST_F(FormRegistryTest, UnknownPlaceholderOrEarlyNamesAreErrorsForTheCaller) {
  // The row without a fill stays last: its reset would also take the filled registry away from
  // rows after it.
  const BadName cases[] = {{"frmMain", true}, {"Form17", true}, {"Form3", false}};
  for (const BadName& c : cases) {
    if (!c.fill) core::resetFormRegistryForTests();
    try {
      core::loadForm(QString::fromLatin1(c.name));
      ADD_FAILURE() << c.name << " opened";
    } catch (const core::TrailError& e) {
      EXPECT_EQ(e.number, 5) << c.name;
      // The caller's spelling goes into the trail; for Form17 the text sought ends in
      // strFormName='Form17').
      EXPECT_TRUE(e.description.contains(QStringLiteral("Call Stack: Module1.loadForm(strFormName='%1')").arg(QString::fromLatin1(c.name))))
          << e.description.toStdString();
    }
    // Hiding loads a window that is not loaded yet, so it has to fail on the same names.
    EXPECT_THROW(core::hideForm(QString::fromLatin1(c.name)), core::TrailError);
  }
}

TEST_F(FormRegistryTest, HidingAShownWindowKeepsItLoaded) {
  core::loadForm(QStringLiteral("Form4"));
  // The cast also gives null for a window that did not come from SetUp's factory, so the assertion
  // below covers both cases.
  auto* w = dynamic_cast<StandIn*>(core::loadedForm(QStringLiteral("Form4")));
  ASSERT_NE(w, nullptr);
  // The text marks this very window; a rebuilt one would come back with an empty box.
  w->box->setText(QStringLiteral("kept"));
  core::hideForm(QStringLiteral("Form4"));
  ASSERT_EQ(core::loadedForm(QStringLiteral("Form4")), w);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->box->text(), QStringLiteral("kept"));
  // hideForm of a window not loaded loads it hidden.
  core::hideForm(QStringLiteral("Form5"));
  ASSERT_NE(core::loadedForm(QStringLiteral("Form5")), nullptr);
  EXPECT_FALSE(core::loadedForm(QStringLiteral("Form5"))->isVisible());
  // One load each for Form4 and Form5; hiding Form4 built nothing.
  EXPECT_EQ(log().loads, 2);
}

TEST_F(FormRegistryTest, AClosedWindowLoadsAfreshWhenOpenedAgain) {
  core::loadForm(QStringLiteral("frmAbout"));
  // A QPointer turns null when its window is destroyed, where a plain pointer would dangle.
  QPointer<QWidget> first = core::loadedForm(QStringLiteral("frmAbout"));
  first->close();
  // No event loop runs here, so the deletion that closing posted has to be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(core::loadedForm(QStringLiteral("frmAbout")), nullptr);
  core::loadForm(QStringLiteral("frmAbout"));
  EXPECT_EQ(log().loads, 2);
  EXPECT_NE(core::loadedForm(QStringLiteral("frmAbout")), nullptr);
}

TEST_F(FormRegistryTest, CloseAllWhileQuittingUnloadsNewestFirst) {
  const QStringList order{QStringLiteral("Form6"), QStringLiteral("Form3"), QStringLiteral("Form7"),
                          QStringLiteral("frmAbout"), QStringLiteral("Form4")};
  // Hiding loads each window unseen, so the load order is exactly this list.
  for (const QString& n : order) core::hideForm(n);
  core::loadForm(QStringLiteral("Form3"));  // showing again does not change the load order
  // Chooses the branch that closes the windows; the next test leaves it false and sees no close
  // event at all.
  core::appState().Quitting = true;
  core::CloseAll();
  const std::vector<QString> want{QStringLiteral("Form4"), QStringLiteral("frmAbout"), QStringLiteral("Form7"),
                                  QStringLiteral("Form3"), QStringLiteral("Form6")};
  EXPECT_EQ(log().unloads, want);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(core::loadedWindows().isEmpty());
}

TEST_F(FormRegistryTest, CloseAllOtherwiseReleasesTheLockAndEndsWithoutUnloading) {
  auto ch = std::make_shared<platform::FakeInstanceChannel>();
  // Puts the fake in place of the real channel until the end of the test, so CloseAll releases a
  // lock that can be inspected.
  platform::ScopedService<platform::InstanceChannel> guard(ch);
  ASSERT_TRUE(ch->acquire(QStringLiteral("x")));
  ch->listen([](const QByteArray&) {});
  core::hideForm(QStringLiteral("Form3"));
  core::hideForm(QStringLiteral("Form4"));
  int ended = 0;
  core::setEndProcessHook([&] { ++ended; });
  // The hook returns instead of ending the process, and CloseAll then throws rather than going
  // back to its caller.
  EXPECT_ANY_THROW(core::CloseAll());
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(ch->holds());
  EXPECT_FALSE(ch->handler);
  EXPECT_TRUE(log().unloads.empty());
}

TEST_F(FormRegistryTest, EndProcessEndsWithExitCodeOne) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Runs in a child process, since no hook is set and the call really ends it. The empty pattern
  // accepts any error output.
  EXPECT_EXIT(core::EndProcess(), ::testing::ExitedWithCode(1), "");
}

TEST_F(FormRegistryTest, SplashShowsTheVersionAndAnEmptyBar) {
  core::SplashWindow w;
  EXPECT_EQ(w.versionLabel->text(), QStringLiteral("Version 1.4.9"));
  EXPECT_EQ(w.progressBar->minimum(), 0);
  EXPECT_EQ(w.progressBar->maximum(), 100);
  EXPECT_EQ(w.progressBar->value(), 0);
  EXPECT_FALSE(w.speechCreditLabel->text().isEmpty());
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w.size(), QSize(377, 190));
  // Has to lie within 0 to 100, since QProgressBar ignores values outside its range.
  w.progressBar->setValue(55);
  EXPECT_EQ(w.progressBar->value(), 55);
}

}  // namespace
