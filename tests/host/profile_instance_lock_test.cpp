#include "host/linux/profile_instance_lock.h"
#include "event_wait.h"
#include "host/hand_off_frame.h"
#include "host/linux/hand_off_client.h"
#include "host/linux/hand_off_server.h"
#include "host/linux/private_folder.h"
#include "host/linux/profile_lock_failure.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <utility>

namespace {

using host::linux::ProfileInstanceLock;
using State = ProfileInstanceLock::State;
using Outcome = host::linux::HandOffOutcome;
using namespace std::chrono_literals;

class ProfileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.filePath("profile").toStdString();
    runtime_ = dir_.filePath("run").toStdString();
    laterRuntime_ = dir_.filePath("run-later").toStdString();
    for (const std::string& folder : {folder_, runtime_, laterRuntime_}) {
      ASSERT_TRUE(host::linux::ensurePrivateFolder(folder));
    }
  }

  // A start that guards the profile folder, with the runtime folder of the first start or its own.
  std::unique_ptr<ProfileInstanceLock> lockAs(bool later = false) const {
    return std::make_unique<ProfileInstanceLock>(folder_, later ? laterRuntime_ : runtime_);
  }

  QTemporaryDir dir_;
  std::string folder_;
  std::string runtime_;
  std::string laterRuntime_;
};

TEST_F(ProfileLockTest, TheFirstOwnsAndALaterOneFindsItHeldUntilReleased) {
  auto first = lockAs();
  EXPECT_EQ(first->state(), State::owned);
  EXPECT_EQ(lockAs()->state(), State::heldElsewhere);
  first.reset();
  EXPECT_EQ(lockAs()->state(), State::owned);
}

TEST_F(ProfileLockTest, ALockLeftByAnOwnerThatDiedIsTakenOver) {
  // The lock file stays behind with the dead owner's process id in it, as after a crash.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const ProfileInstanceLock held(folder_, runtime_);
    ::_exit(held.state() == State::owned ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(lockAs()->state(), State::owned);
}

// Starts whose runtime folders differ (another session, another $XDG_RUNTIME_DIR) but whose preferences
// are the same meet at one lock, and the later one learns the owner's socket from it.
TEST_F(ProfileLockTest, ALaterStartWithAnotherRuntimeFolderFindsTheOwnersSocket) {
  const auto owner = lockAs();
  const auto later = lockAs(true);
  EXPECT_EQ(later->state(), State::heldElsewhere);
  EXPECT_EQ(owner->socketPath().rfind(runtime_ + "/OLVEK_VARNEL_MAIN_WINDOW-", 0), 0u) << owner->socketPath();
  EXPECT_EQ(later->socketPath(), owner->socketPath());
}

TEST_F(ProfileLockTest, AWrittenSocketPathThatIsNotAnAbsolutePathIsIgnored) {
  const auto owner = lockAs();
  const auto later = lockAs(true);
  for (const std::string& written : {std::string("1\nrelative.sock\n"), std::string("1\n/no/newline"),
                                     std::string("1\n/") + std::string(200, 'a') + "\n", std::string("")}) {
    std::ofstream(folder_ + "/OLVEK.Varnel.Profile.lock", std::ios::trunc) << written;
    EXPECT_EQ(later->socketPath(), "") << written;
  }
}

// Each way the lock cannot be had names the file or folder at fault and what the user can do about it.
TEST_F(ProfileLockTest, NoLockThroughASymbolicLinkOrSpecialFileAndItSaysWhyAndWhatToDo) {
  const std::string elsewhere = dir_.filePath("elsewhere").toStdString();
  std::ofstream(elsewhere) << "x";
  const std::string linked = dir_.filePath("linked").toStdString();
  const std::string piped = dir_.filePath("piped").toStdString();
  for (const std::string& folder : {linked, piped}) {
    ASSERT_TRUE(host::linux::ensurePrivateFolder(folder));
  }
  const std::string lockName = "/OLVEK.Varnel.Profile.lock";
  ASSERT_EQ(::symlink(elsewhere.c_str(), (linked + lockName).c_str()), 0);
  ASSERT_EQ(::mkfifo((piped + lockName).c_str(), 0600), 0);
  const struct {
    std::string profile;
    std::string sentence;
  } rows[] = {
      {folder_ + "/missing",
       "Varnel could not safely open its profile. " + folder_ + "/missing" + lockName +
           " cannot be used: no such file or directory. Check it, then start Varnel again."},
      {linked, "Varnel could not safely open its profile. " + linked + lockName +
                   " is not an ordinary file. Remove it, then start Varnel again."},
      {piped, "Varnel could not safely open its profile. " + piped + lockName +
                  " is not an ordinary file. Remove it, then start Varnel again."},
  };
  for (const auto& row : rows) {
    const ProfileInstanceLock lock(row.profile, runtime_);
    EXPECT_EQ(lock.state(), State::noLock) << row.sentence;
    EXPECT_EQ(host::linux::profileLockFailureText(lock.failure()), row.sentence);
  }
}

// What the system answers when the profile's folder or file cannot be made, in words the user can act on.
TEST(ProfileLockFailureText, NamesWhatFailedAndWhatToDo) {
  const struct {
    int error;
    bool folder;
    std::string sentence;
  } rows[] = {
      {ENOSPC, true, "/p/varnel cannot be created: its disk is full. Free some space on that disk"},
      {EDQUOT, false, "/p/varnel cannot be created: its disk is full. Free some space on that disk"},
      {EROFS, true, "/p/varnel cannot be written: its disk is read-only. Make that disk writable"},
      {EACCES, true,
       "/p/varnel cannot be used: your user has no right to write to it. Give your user write access to it"},
      {EACCES, false, "/p/varnel cannot be used: your user has no right to write to it. Remove the file"},
      {ELOOP, true,
       "/p/varnel is not a folder of its own (it is a link or a file). Put a folder in its place"},
      {EIO, false, "/p/varnel cannot be used: input/output error. Check it"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(host::linux::profileLockFailureText(
                  host::linux::failureFromError("/p/varnel", row.folder, row.error)),
              "Varnel could not safely open its profile. " + row.sentence + ", then start Varnel again.");
  }
}

// A lock file that cannot be opened: the error of the open and what lstat then found at its path decide
// whether the file or its folder is named. A folder this user may not search (mode 000 or 600) fails both
// with EACCES, and its file may well not exist.
TEST(ProfileLockFailureText, ALockFileThatCannotBeOpenedNamesTheFolderOrFileAtFault) {
  const struct {
    int openError;
    int lstatError;
    std::string sentence;
  } rows[] = {
      {EACCES, EACCES,
       "/p/varnel cannot be used: your user has no right to look inside it. Give your user access to it"},
      {EACCES, ENOENT,
       "/p/varnel cannot be used: your user has no right to write to it. Give your user write access to it"},
      {EACCES, 0, "/p/varnel/v.lock cannot be used: your user has no right to write to it. Remove the file"},
      {EROFS, ENOENT, "/p/varnel/v.lock cannot be written: its disk is read-only. Make that disk writable"},
      {ELOOP, 0, "/p/varnel/v.lock is not an ordinary file. Remove it"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(host::linux::profileLockFailureText(host::linux::lockFileFailure(
                  "/p/varnel", "/p/varnel/v.lock", row.openError, row.lstatError)),
              "Varnel could not safely open its profile. " + row.sentence + ", then start Varnel again.");
  }
}

// A folder that cannot be made is named with what stands in its way.
TEST_F(ProfileLockTest, AProfileFolderThatCannotBeMadeIsNamedWithWhy) {
  const std::string file = dir_.filePath("file").toStdString();
  std::ofstream(file) << "x";
  host::linux::ProfileLockFailure failure;
  EXPECT_FALSE(host::linux::ensurePrivateFolder(file, &failure));
  EXPECT_EQ(host::linux::profileLockFailureText(failure),
            "Varnel could not safely open its profile. " + file +
                " is not a folder of its own (it is a link or a file). Put a folder in its place, then start "
                "Varnel again.");

  EXPECT_FALSE(host::linux::ensurePrivateFolder(file + "/varnel", &failure));
  EXPECT_EQ(failure.path, file + "/varnel");
  EXPECT_EQ(failure.systemText, "not a directory");

  if (::geteuid() == 0) {
    GTEST_SKIP() << "a folder without write access stops only other users than root";
  }
  const std::string closed = dir_.filePath("closed").toStdString();
  ASSERT_EQ(::mkdir(closed.c_str(), 0500), 0);
  EXPECT_FALSE(host::linux::ensurePrivateFolder(closed + "/varnel", &failure));
  EXPECT_EQ(failure.path, closed);
  EXPECT_EQ(failure.reason, host::linux::ProfileLockFailure::Reason::noAccess);
  const ProfileInstanceLock lock(closed, runtime_);
  EXPECT_EQ(lock.failure().path, closed);
  EXPECT_TRUE(lock.failure().folder);
  ::chmod(closed.c_str(), 0700);
}

TEST_F(ProfileLockTest, PrivateFolderIsNarrowedToTheUserAndSymbolicLinksAreRefused) {
  const std::string wide = dir_.filePath("wide").toStdString();
  ASSERT_EQ(::mkdir(wide.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(wide.c_str(), 0777), 0);
  EXPECT_TRUE(host::linux::ensurePrivateFolder(wide));
  struct stat info {};
  ASSERT_EQ(::stat(wide.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const std::string link = dir_.filePath("link").toStdString();
  ASSERT_EQ(::symlink(wide.c_str(), link.c_str()), 0);
  EXPECT_FALSE(host::linux::ensurePrivateFolder(link));
  EXPECT_FALSE(host::linux::ensurePrivateFolder("relative/folder"));
}

// A shell that outlived its session keeps the session's runtime folder in its environment, though the
// folder is gone and cannot be made again (here a file stands where it would be).
TEST_F(ProfileLockTest, PrivateRuntimeFolderFollowsXdgRuntimeDirWhileAFolderCanBeMadeThere) {
  std::ofstream(dir_.filePath("ended").toStdString()) << "x";
  const struct {
    const char* runtime;
    const char* folder;
  } rows[] = {
      {"runtime", "runtime/varnel"},
      {"ended/runtime", "data/varnel/run"},
      {nullptr, "data/varnel/run"},
  };
  const std::optional<QByteArray> savedRuntime =
      qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
  const std::optional<QByteArray> savedData =
      qEnvironmentVariableIsSet("XDG_DATA_HOME") ? std::optional(qgetenv("XDG_DATA_HOME")) : std::nullopt;
  qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
  for (const auto& row : rows) {
    if (row.runtime) {
      qputenv("XDG_RUNTIME_DIR", dir_.filePath(row.runtime).toUtf8());
    } else {
      qunsetenv("XDG_RUNTIME_DIR");
    }
    const std::optional<std::string> folder = host::linux::privateRuntimeFolder();
    EXPECT_EQ(folder, dir_.filePath(row.folder).toStdString()) << (row.runtime ? row.runtime : "unset");
  }
  for (const auto& [name, value] :
       {std::pair{"XDG_RUNTIME_DIR", savedRuntime}, {"XDG_DATA_HOME", savedData}}) {
    value ? qputenv(name, *value) : qunsetenv(name);
  }
}

TEST_F(ProfileLockTest, ForwardingIsRefusedByTheOwnerAndForBadUrls) {
  const auto owner = lockAs();
  EXPECT_EQ(owner->forwardToRunningInstance({host::BrowserLink::Kind::open, "https://a.test"}, 100ms),
            Outcome::noAnswer);
  EXPECT_EQ(
      lockAs(true)->forwardToRunningInstance({host::BrowserLink::Kind::open, "https://a.test/\xC3"}, 10s),
      Outcome::noAnswer)
      << "refused at once, not after 10 s";
}

TEST_F(ProfileLockTest, ForwardingGivesUpWhenNoWindowListens) {
  const auto owner = lockAs();
  const auto later = lockAs(true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(later->forwardToRunningInstance({host::BrowserLink::Kind::open, "https://a.test"}, 300ms),
            Outcome::noAnswer);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

// The owner's end of the hand-off at the given sockets: it records each URL it is asked to decide on,
// accepting while `accept` says so, and each URL it takes.
struct Listener {
  explicit Listener(const std::vector<std::string>& paths)
      : server(
            [&paths] {
              QStringList list;
              for (const std::string& path : paths) list.append(QString::fromStdString(path));
              return list;
            }(),
            [this](const host::BrowserLink& link) {
              asked.push_back(link.text);
              return accept;
            },
            [this](const host::BrowserLink& link) { taken.push_back(link.text); }) {}

  std::vector<std::string> asked;
  std::vector<std::string> taken;
  bool accept = true;
  host::linux::HandOffServer server;
};

// The sender runs in a child process, as a later start does; the listener runs on this event loop.
class ForwardingTest : public ProfileLockTest {
 protected:
  // Forks a later start that hands url over; its exit code is the outcome.
  pid_t forwardFromChild(const std::string& url) {
    const pid_t child = ::fork();
    if (child == 0) {
      const ProfileInstanceLock later(folder_, laterRuntime_);
      ::_exit(static_cast<int>(later.forwardToRunningInstance(
          {host::BrowserLink::Kind::open, url}, std::chrono::milliseconds(test::kEventWaitMs))));
    }
    return child;
  }

  // The child's outcome; fails the test when it does not end.
  static Outcome waitForVerdict(pid_t child) {
    int status = -1;
    const bool ended =
        QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, test::kEventWaitMs);
    EXPECT_TRUE(ended && WIFEXITED(status));
    return ended && WIFEXITED(status) ? static_cast<Outcome>(WEXITSTATUS(status)) : Outcome::noAnswer;
  }
};

TEST_F(ForwardingTest, ReachesTheListenerAndReportsItsAnswer) {
  const ProfileInstanceLock owner(folder_, runtime_);
  Listener listener({owner.socketPath()});
  ASSERT_TRUE(listener.server.listen());

  EXPECT_EQ(waitForVerdict(forwardFromChild("https://example.com/a")), Outcome::taken);
  listener.accept = false;
  EXPECT_EQ(waitForVerdict(forwardFromChild("")), Outcome::refused) << "told apart from no answer";
  EXPECT_EQ(listener.asked, (std::vector<std::string>{"https://example.com/a", ""}));
  EXPECT_EQ(listener.taken, std::vector<std::string>{"https://example.com/a"});

  listener.server.stop();
  struct stat info {};
  EXPECT_NE(::stat(owner.socketPath().c_str(), &info), 0) << "the socket file goes with the listener";
}

TEST_F(ForwardingTest, TheSenderFindsAListenerThatStartsLate) {
  const ProfileInstanceLock owner(folder_, runtime_);
  Listener listener({owner.socketPath()});
  const pid_t child = forwardFromChild("https://late.test");
  QTest::qWait(300);
  ASSERT_TRUE(listener.server.listen());
  EXPECT_EQ(waitForVerdict(child), Outcome::taken);
  EXPECT_EQ(listener.taken, std::vector<std::string>{"https://late.test"});
}

// The owner listens, but its UI thread is held up past the send limit (its own start-up keeps it busy),
// so the system takes the connection long before the owner can answer: the later start waits for the
// answer instead of giving up on a window that is about to take its address.
TEST_F(ForwardingTest, AnOwnerBusyPastTheSendLimitStillTakesTheAddress) {
  const ProfileInstanceLock owner(folder_, runtime_);
  Listener listener({owner.socketPath()});
  ASSERT_TRUE(listener.server.listen());
  const pid_t child = forwardFromChild("https://busy.test");
  QThread::sleep(3);
  EXPECT_EQ(waitForVerdict(child), Outcome::taken);
  EXPECT_EQ(listener.taken, std::vector<std::string>{"https://busy.test"});
}

// The owner is frozen (stopped, or its UI thread held up) past the whole wait of a later start, which
// tells its user that the hand-off failed and ends. Its message still waits unread at the owner's socket:
// the owner that comes back must not open an address the user was told it did not take, and a retry
// then opens it once.
TEST_F(ForwardingTest, AnAddressWhoseStartGaveUpIsNotOpenedWhenTheOwnerComesBack) {
  const ProfileInstanceLock owner(folder_, runtime_);
  Listener listener({owner.socketPath()});
  ASSERT_TRUE(listener.server.listen());
  const pid_t gaveUp = ::fork();
  if (gaveUp == 0) {
    const ProfileInstanceLock later(folder_, laterRuntime_);
    ::_exit(static_cast<int>(
        later.forwardToRunningInstance({host::BrowserLink::Kind::open, "https://frozen.test"}, 100ms)));
  }
  // This event loop does not run meanwhile: the owner is frozen.
  int status = -1;
  ASSERT_EQ(::waitpid(gaveUp, &status, 0), gaveUp);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<int>(Outcome::noAnswer))
      << "the later start reports its failure";

  ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.asked.empty(); }, test::kEventWaitMs));
  EXPECT_TRUE(listener.taken.empty()) << "opened after its start gave up";

  EXPECT_EQ(waitForVerdict(forwardFromChild("https://frozen.test")), Outcome::taken);
  EXPECT_EQ(listener.taken, std::vector<std::string>{"https://frozen.test"});
}

// The session that gave the owner its runtime folder ended and took the folder, socket and all, while the
// owner runs on: a later start still reaches it, beside the lock, also where the profile folder's path is
// longer than a socket address can be.
TEST_F(ForwardingTest, AnOwnerWhoseRuntimeFolderWentIsReachedBesideTheLock) {
  const std::string longFolder = dir_.filePath("cfg-" + QString(61, u'a') + "/varnel").toStdString();
  for (const std::string& folder : {folder_, longFolder}) {
    SCOPED_TRACE(folder);
    folder_ = folder;
    ASSERT_TRUE(host::linux::ensurePrivateFolder(folder_));
    ASSERT_TRUE(host::linux::ensurePrivateFolder(runtime_));
    const std::string beside = folder_ + "/OLVEK_VARNEL_MAIN_WINDOW.sock";
    const ProfileInstanceLock owner(folder_, runtime_);
    if (beside.size() < sizeof(sockaddr_un::sun_path)) {
      EXPECT_EQ(owner.lockFolderSocketPath(), beside);
    }
    Listener listener({owner.socketPath(), owner.lockFolderSocketPath()});
    ASSERT_TRUE(listener.server.listen());
    struct stat info {};
    EXPECT_TRUE(::lstat(beside.c_str(), &info) == 0 && S_ISSOCK(info.st_mode));
    ASSERT_TRUE(QDir(QString::fromStdString(runtime_)).removeRecursively());

    EXPECT_EQ(waitForVerdict(forwardFromChild("https://example.com/after")), Outcome::taken);
    EXPECT_EQ(listener.taken, std::vector<std::string>{"https://example.com/after"});
    listener.server.stop();
    EXPECT_NE(::lstat(beside.c_str(), &info), 0) << "the socket file goes with the listener";
  }
}

// Two profiles of one user (another $XDG_CONFIG_HOME each) share one runtime folder: a later start of
// each reaches its own profile's window, and the end of one window leaves the other's socket in place.
TEST_F(ForwardingTest, TwoProfilesSharingARuntimeFolderKeepTheirOwnSockets) {
  const std::string profileA = folder_;
  const std::string profileC = dir_.filePath("other-config/varnel").toStdString();
  ASSERT_TRUE(host::linux::ensurePrivateFolder(profileC));
  const ProfileInstanceLock ownerC(profileC, runtime_);
  Listener listenerC({ownerC.socketPath()});
  ASSERT_TRUE(listenerC.server.listen());
  const ProfileInstanceLock ownerA(profileA, runtime_);
  ASSERT_EQ(ownerA.state(), State::owned);
  EXPECT_NE(ownerA.socketPath(), ownerC.socketPath());
  auto listenerA = std::make_unique<Listener>(std::vector<std::string>{ownerA.socketPath()});
  ASSERT_TRUE(listenerA->server.listen());

  EXPECT_EQ(waitForVerdict(forwardFromChild("https://a.test")), Outcome::taken);
  EXPECT_EQ(listenerA->taken, std::vector<std::string>{"https://a.test"});
  listenerA.reset();

  struct stat info {};
  EXPECT_TRUE(::lstat(ownerC.socketPath().c_str(), &info) == 0 && S_ISSOCK(info.st_mode));
  folder_ = profileC;
  EXPECT_EQ(waitForVerdict(forwardFromChild("https://c.test")), Outcome::taken);
  EXPECT_EQ(listenerC.taken, std::vector<std::string>{"https://c.test"});
  EXPECT_TRUE(listenerC.asked == listenerC.taken) << "nothing of profile A reached C";
}

// A window never takes over a socket where another one listens: it leaves it in place, and the other
// window keeps its hand-offs.
TEST_F(ForwardingTest, AListeningSocketIsNeverReplaced) {
  const ProfileInstanceLock owner(folder_, runtime_);
  Listener listener({owner.socketPath()});
  ASSERT_TRUE(listener.server.listen());
  {
    Listener intruder({owner.socketPath()});
    EXPECT_FALSE(intruder.server.listen());
  }
  EXPECT_EQ(waitForVerdict(forwardFromChild("https://kept.test")), Outcome::taken);
  EXPECT_EQ(listener.taken, std::vector<std::string>{"https://kept.test"});
}

// A start from a bare environment (env -i) has no HOME: the user's home comes from the password database,
// as a login shell's would, and a HOME that is set is left as it is.
TEST(HomeFolder, WithoutHomeItComesFromThePasswordDatabase) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::optional<QByteArray> saved =
      qEnvironmentVariableIsSet("HOME") ? std::optional(qgetenv("HOME")) : std::nullopt;
  const struct {
    const char* home;
    std::string expected;
  } rows[] = {{nullptr, user->pw_dir}, {"", user->pw_dir}, {"/elsewhere/home", "/elsewhere/home"}};
  for (const auto& row : rows) {
    row.home ? qputenv("HOME", row.home) : qunsetenv("HOME");
    host::linux::fillHomeFromPasswordDatabase();
    EXPECT_EQ(qgetenv("HOME").toStdString(), row.expected) << (row.home ? row.home : "unset");
  }
  saved ? qputenv("HOME", *saved) : qunsetenv("HOME");
}

TEST_F(ForwardingTest, ThisProcessNeverHandsOverToItself) {
  const ProfileInstanceLock owner(folder_, runtime_);
  Listener listener({owner.socketPath()});
  ASSERT_TRUE(listener.server.listen());
  const ProfileInstanceLock later(folder_, runtime_);
  EXPECT_EQ(later.forwardToRunningInstance({host::BrowserLink::Kind::open, "https://self.test"}, 200ms),
            Outcome::noAnswer);
}

}  // namespace

namespace {

// Even when the socket file is open to everyone, a connection from another user is closed unanswered.
TEST(HandOffServerPeers, AnotherUsersConnectionIsClosedUnread) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to connect as another user";
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(::chmod(dir.path().toUtf8().constData(), 0777), 0);
  const std::string path = dir.filePath("open.sock").toStdString();
  Listener listener({path});
  ASSERT_TRUE(listener.server.listen());
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);

  std::future<int> answer = std::async(std::launch::async, [path] {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(10);
      }
      const int fd = host::linux::connectToRunningInstance(path);
      // connectToRunningInstance refuses a listener of another user, so go round it with a raw connect.
      if (fd >= 0) {
        ::_exit(11);
      }
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const int raw = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(raw, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::_exit(12);
      }
      const std::string frame = host::encodeHandOff({host::BrowserLink::Kind::open, "https://intruder.test"});
      if (::send(raw, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
        ::_exit(0);  // closed before the message could even be written: refused
      }
      char byte = 0;
      const ssize_t count = ::recv(raw, &byte, 1, 0);
      ::_exit(count == 1 ? 13 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  });
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return answer.wait_for(0s) == std::future_status::ready; }, test::kEventWaitMs));
  EXPECT_EQ(answer.get(), 0);
  EXPECT_TRUE(listener.asked.empty());
}

}  // namespace
