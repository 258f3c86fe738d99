/*
 * Checks each password source by itself and then the choice between them, mostly through tables of
 * input and expected result. The command tests run real programs, the netrc file tests work on a
 * file in a folder of their own, and the prompt test plays the user on a pseudo-terminal. Failures
 * are checked by their message as well, and in places the message is searched for the password,
 * which must not be in it.
 */
#include "sync/credentials.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shows where words end and what quotes keep. 'it''s' is two quoted pieces that touch and so gives
// `its`, '' gives an empty word, and \n inside double quotes stays two characters. In the last
// case the characters special to a shell come out as ordinary words; the command is only split,
// not run.
TEST(SplitCommand, SplitsAtBlanksAndHonoursQuotes) {
  struct Case {
    const char* command;
    std::vector<std::string> words;
  } cases[] = {
      {"pass show dav", {"pass", "show", "dav"}},
      {"  pass\tshow   dav  ", {"pass", "show", "dav"}},
      {"secret-tool lookup service 'Quorbel CardDAV'", {"secret-tool", "lookup", "service", "Quorbel CardDAV"}},
      {"cmd \"two words\" 'it''s'", {"cmd", "two words", "its"}},
      {"cmd \"say \\\"hi\\\" \\\\ \\n\"", {"cmd", "say \"hi\" \\ \\n"}},
      {"cmd 'a \"b\" c'", {"cmd", "a \"b\" c"}},
      {"cmd a\\ b", {"cmd", "a b"}},
      {"cmd ''", {"cmd", ""}},
      {"cmd x\"y z\"w", {"cmd", "xy zw"}},
      {"cmd $HOME ; rm -rf / | cat", {"cmd", "$HOME", ";", "rm", "-rf", "/", "|", "cat"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    std::string why;
    ASSERT_TRUE(split_command(c.command, words, why)) << c.command << ": " << why;
    EXPECT_EQ(c.words, words) << c.command;
  }
}

TEST(SplitCommand, RefusesUnclosedQuotesAndNothing) {
  // In the third command the backslash takes the last quote as a character, which leaves the
  // string open. The last two hold no word at all.
  const char* commands[] = {"cmd 'open", "cmd \"open", "cmd \"a\\\"", "", "   \t "};
  for (const char* command : commands) {
    std::vector<std::string> words;
    std::string why;
    EXPECT_FALSE(split_command(command, words, why)) << command;
    EXPECT_FALSE(why.empty());
  }
}

// Covers the order of choice: a machine entry wins over a default that stands before it, an entry
// without a login fits any user, and one without a password is passed over. `dav.example.com.evil`
// shows that the whole host name is compared, not its beginning.
TEST(Netrc, FindsTheEntryOfTheHostAndUser) {
  struct Case {
    const char* text;
    const char* host;
    const char* user;
    NetrcFind find;
    const char* password;
  } cases[] = {
      {"machine dav.example.com login ann password s3cret\n", "dav.example.com", "ann", NetrcFind::kFound, "s3cret"},
      {"machine DAV.Example.com\n  login ann\n  password s3cret\n", "dav.example.com", "ann", NetrcFind::kFound,
       "s3cret"},
      {"machine dav.example.com login bob password b\nmachine dav.example.com login ann password a\n",
       "dav.example.com", "ann", NetrcFind::kFound, "a"},
      {"machine other login ann password o\nmachine dav login ann password d\n", "dav", "ann", NetrcFind::kFound, "d"},
      {"machine dav password nologin\n", "dav", "ann", NetrcFind::kFound, "nologin"},
      {"machine dav login ann password \"with blanks \\\" too\"\n", "dav", "ann", NetrcFind::kFound,
       "with blanks \" too"},
      {"default login ann password fallback\nmachine dav login ann password d\n", "dav", "ann", NetrcFind::kFound,
       "d"},
      {"machine other login ann password o\ndefault login ann password fallback\n", "dav", "ann", NetrcFind::kFound,
       "fallback"},
      {"macdef init\nmachine dav login ann password inmacro\n\nmachine dav login ann password real\n", "dav", "ann",
       NetrcFind::kFound, "real"},
      {"machine dav login ann account x password p\n", "dav", "ann", NetrcFind::kFound, "p"},
      {"machine dav login bob password b\n", "dav", "ann", NetrcFind::kNotFound, ""},
      {"machine dav login ann\n", "dav", "ann", NetrcFind::kNotFound, ""},
      {"machine dav.example.com.evil login ann password e\n", "dav.example.com", "ann", NetrcFind::kNotFound, ""},
      {"", "dav", "ann", NetrcFind::kNotFound, ""},
      {"machine dav login ann password\n", "dav", "ann", NetrcFind::kBroken, ""},
      {"machine\n", "dav", "ann", NetrcFind::kBroken, ""},
  };
  for (const Case& c : cases) {
    Password password;
    std::string why;
    EXPECT_EQ(c.find, netrc_password(c.text, c.host, c.user, password, why)) << c.text << why;
    // Where nothing is found the expected password is "", so this also checks that none is left
    // behind.
    EXPECT_TRUE(password == c.password) << c.text;
  }
}

TEST(Netrc, SaysTheLineOfABrokenEntry) {
  Password password;
  std::string why;
  EXPECT_EQ(NetrcFind::kBroken, netrc_password("machine a login x password y\n\nmachine b login", "b", "x", password, why));
  EXPECT_NE(std::string::npos, why.find("line 3")) << why;
  // `y` is the password of the first entry; the message must not hold it.
  EXPECT_EQ(std::string::npos, why.find("y")) << why;
}

// Gives each test a new folder with a netrc file of one entry. The file's first mode depends on
// the umask, so a test that needs it accepted or refused sets the mode itself.
class NetrcFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, as mkdtemp writes the folder's real name over the
    // X's.
    char folder[] = "/tmp/quorbel-netrc.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    folder_ = folder;
    path_ = folder_ + "/netrc";
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // a test reads it.
    std::ofstream(path_) << "machine dav.example.com login ann password file-secret\n";
  }
  void TearDown() override {
    // rmdir takes only an empty folder, so the file goes first.
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  std::string folder_, path_;
};

TEST_F(NetrcFile, IsReadWhenPrivate) {
  ASSERT_EQ(0, chmod(path_.c_str(), 0600));
  Password password;
  std::string why;
  EXPECT_EQ(NetrcFind::kFound, read_netrc(path_, "dav.example.com", "ann", password, why)) << why;
  EXPECT_TRUE(password == "file-secret");
}

TEST_F(NetrcFile, IsRefusedWhenOthersMayReadIt) {
  // One read or write bit for the group or for others is enough: 0640 and 0604 open the file for
  // reading, 0620 and 0602 for writing, 0644 for reading by both.
  for (mode_t mode : {0644, 0640, 0604, 0620, 0602}) {
    ASSERT_EQ(0, chmod(path_.c_str(), mode));
    Password password;
    std::string why;
    EXPECT_EQ(NetrcFind::kBroken, read_netrc(path_, "dav.example.com", "ann", password, why)) << mode;
    EXPECT_NE(std::string::npos, why.find("chmod 600")) << why;
    EXPECT_EQ(std::string::npos, why.find("file-secret")) << why;
    EXPECT_TRUE(password.empty());
  }
}

// A missing file must differ from a refused one, since obtain_password goes on to the prompt only
// after kNotFound.
TEST_F(NetrcFile, AMissingFileIsNotFound) {
  Password password;
  std::string why;
  EXPECT_EQ(NetrcFind::kNotFound, read_netrc(folder_ + "/none", "dav.example.com", "ann", password, why));
}

TEST_F(NetrcFile, ObtainTakesItWhenNoCommandIsSet) {
  ASSERT_EQ(0, chmod(path_.c_str(), 0600));
  PasswordRequest request;
  request.host = "dav.example.com";
  request.user = "ann";
  request.netrc = path_;
  // A path that does not exist, so that the prompt fails at once instead of waiting for someone to
  // type.
  request.terminal = folder_ + "/no-terminal";
  Password password;
  PasswordSource source;
  std::string why;
  ASSERT_TRUE(obtain_password(request, password, source, why)) << why;
  EXPECT_EQ(PasswordSource::kNetrc, source);
  EXPECT_TRUE(password == "file-secret");

  // The only entry has the login ann, so the file gives nothing for bob, the prompt fails too, and
  // the message has to name the ways to set a password.
  request.user = "bob";
  EXPECT_FALSE(obtain_password(request, password, source, why));
  EXPECT_NE(std::string::npos, why.find("password_command")) << why;
  EXPECT_NE(std::string::npos, why.find("machine dav.example.com login bob")) << why;
}

TEST(PasswordCommand, TakesTheFirstLineOfItsOutput) {
  Password password;
  std::string why;
  // The single quotes keep the backslashes, and printf itself turns them into line ends. The
  // carriage return before the first line end is taken off.
  ASSERT_TRUE(run_password_command("printf 'first line\\r\\nsecond\\n'", 10, password, why)) << why;
  EXPECT_TRUE(password == "first line");
  ASSERT_TRUE(run_password_command("printf no-line-end", 10, password, why)) << why;
  EXPECT_TRUE(password == "no-line-end");
  // No shell: the words reach the program as they are.
  ASSERT_TRUE(run_password_command("echo '$HOME;' `id`", 10, password, why)) << why;
  EXPECT_TRUE(password == "$HOME; `id`");
}

// One case for each way to fail: the exec, the exit status, a signal, no output, and a line too
// long. In the third, $$ reaches sh unchanged and becomes its own process number. The last gives
// 10000 zero bytes without a line end and is given up at the 4097th.
TEST(PasswordCommand, SaysWhyItGaveNone) {
  struct Case {
    const char* command;
    const char* why;
  } cases[] = {
      {"quorbel-no-such-program-here", "No such file"},
      {"false", "failed with status 1"},
      {"sh -c 'kill -9 $$'", "signal 9"},
      {"true", "empty line"},
      {"head -c 10000 /dev/zero", "more than 4096 bytes"},
  };
  for (const Case& c : cases) {
    Password password;
    std::string why;
    EXPECT_FALSE(run_password_command(c.command, 10, password, why)) << c.command;
    EXPECT_NE(std::string::npos, why.find(c.why)) << c.command << ": " << why;
    EXPECT_TRUE(password.empty());
  }
}

TEST(PasswordCommand, IsStoppedWhenItTakesTooLong) {
  auto start = std::chrono::steady_clock::now();
  Password password;
  std::string why;
  EXPECT_FALSE(run_password_command("sleep 30", 1, password, why));
  EXPECT_NE(std::string::npos, why.find("within 1 s")) << why;
  // One second of waiting plus at most two between TERM and KILL stays well below ten, while a
  // full sleep would take thirty.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// `yes` never ends by itself. It dies of SIGPIPE once its first line is read and the pipe closed,
// and that signal must not count as a failure.
TEST(PasswordCommand, AProgramThatWritesForeverIsCut) {
  Password password;
  std::string why;
  ASSERT_TRUE(run_password_command("yes secret", 10, password, why)) << why;
  EXPECT_TRUE(password == "secret");
}

// The slave side is the terminal that prompt_password opens by name; the master side types and
// sees what the screen would show.
TEST(Prompt, ReadsALineWithEchoOff) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
  std::thread typist([&] {
    // Types only once the prompt has turned echo off.
    termios t;
    // Text typed earlier would be dropped as the prompt changes the settings, and its read would
    // then wait for ever. The wait is at most 500 times 10 ms, about five seconds.
    for (int i = 0; i < 500; ++i) {
      if (tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ssize_t n = write(master, "typed-secret\n", 13);
    (void)n;
  });
  Password password;
  std::string why;
  bool asked = prompt_password(name, "Password: ", password, why);
  // Before the first ASSERT, which may leave the test: destroying a thread that is not joined ends
  // the program.
  typist.join();
  ASSERT_TRUE(asked) << why;
  EXPECT_TRUE(password == "typed-secret");
  termios after;
  ASSERT_EQ(0, tcgetattr(slave, &after));
  // Echo must be on again after the prompt.
  EXPECT_NE(0u, after.c_lflag & ECHO);
  char shown[512];
  // One byte is held back for the closing zero that strstr needs.
  ssize_t n = read(master, shown, sizeof shown - 1);
  ASSERT_GT(n, 0);
  shown[n] = 0;
  EXPECT_NE(nullptr, std::strstr(shown, "Password: "));
  EXPECT_EQ(nullptr, std::strstr(shown, "typed-secret")) << shown;
  close(master);
  close(slave);
}

TEST(Prompt, NoTerminalIsSaid) {
  Password password;
  std::string why;
  EXPECT_FALSE(prompt_password("/nonexistent/tty", "Password: ", password, why));
  EXPECT_NE(std::string::npos, why.find("no terminal")) << why;
}

// The cases cover a user part, a port, capitals and a bracketed IPv6 address; without `://` there
// is no host to find.
TEST(UrlHost, TakesTheHostOfAUrl) {
  EXPECT_EQ("dav.example.com", url_host("https://dav.example.com/remote.php/dav"));
  EXPECT_EQ("dav.example.com", url_host("https://ann@DAV.example.com:8443/"));
  EXPECT_EQ("::1", url_host("http://[::1]:5232/"));
  EXPECT_EQ("127.0.0.1", url_host("http://127.0.0.1:5232"));
  EXPECT_EQ("", url_host("dav.example.com"));
}

}  // namespace
