// The version check against a real HTTP server on loopback: every reply gives its one dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/update/Updater.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

namespace {

using qctest::TLoopbackHttpServer;
using qctest::TRecordingSink;

// No leading slash: the updater puts one in front when it builds the request, so the server's
// replies are registered under "/" + kPath.
const char *const kPath = "divx/Versions/QuillcraftVersion.html";
const char *const kDownload = "http://127.0.0.1/divx/SoftwareQuillcraft.html";
// Start of the recorded "caption|text" error. An HTTP status such as "302 Found" or curl's own
// message follows it, so tests append the former and check just the start for the latter.
const char *const kOffline = "Quillcraft|You are Offline. Connect to internet and retry. Error : ";

// Stands in for the browser: addresses are kept in call order, so a test can tell a "yes" that
// opened the download page from a "no" that opened nothing.
class TRecordingOpener : public IUrlOpener {
public:
  void OpenUrl(const std::string &url) override { m_opened.push_back(url); }
  std::vector<std::string> m_opened;
};

// Holds the server, the dialog sink and the opener. They outlive the updater made in RunCheck, so
// what it reported can still be read after it is gone.
class UpdaterTest : public testing::Test {
protected:
  // The loopback server must be reached directly even where a proxy is configured.
  void SetUp() override { setenv("no_proxy", "*", 1); }

  // One check as the About window runs it: create, check, destroy.
  void RunCheck(int port, const std::string &currentVersion = "2.8") {
    // The updater lives until RunCheck returns, which frees the single slot for the next check.
    std::unique_ptr<TUpdater> updater = CreateUpdater(m_sink, m_opener);
    // ASSERT leaves RunCheck alone, not the calling test, but it keeps the null pointer from being
    // used below.
    ASSERT_NE(updater, nullptr);
    // UpdaterCount runs one ahead of the live updaters: 1 with none, 2 with this one.
    EXPECT_EQ(UpdaterCount(), 2);
    updater->CheckVersion(currentVersion, "127.0.0.1", kPath, kDownload, port);
  }

  TLoopbackHttpServer m_server;
  TRecordingSink m_sink;
  TRecordingOpener m_opener;
};

// One server reply with the user's answer and everything that must be recorded. An empty list
// means that nothing of that kind may appear, so a stray dialog fails the case too.
struct ReplyCase {
  const char *name;
  std::string reply; // whole HTTP reply; empty: nothing listens on the port
  bool answerYes;
  std::vector<std::string> messages;
  std::vector<std::string> errors; // "caption|text"; for the closed port only the start is fixed
  std::vector<std::string> questions;
  std::vector<std::string> opened;
};

// Content-Length is taken from the body, so an empty page is a valid reply of length 0 and not a
// broken transfer.
std::string Page(const std::string &body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The length 5 is that of the fixed body "hello"; change both together. Text passed as
// extraHeaders must bring its own line end, or it would run into Content-Length.
std::string Status(const std::string &statusLine, const std::string &extraHeaders = "") {
  return "HTTP/1.1 " + statusLine + "\r\n" + extraHeaders + "Content-Length: 5\r\nConnection: close\r\n\r\nhello";
}

// Versions compare number by number: 2.10 is newer than 2.8 because 10 > 8, and 2.8.0 equals 2.8.
// The page text goes into the question unchanged, so "2.9\n" gives "2.9\n\rUpdate Now ?". For
// status 404 the reason text decides as well: "Not Found" means server down, another reason means
// offline.
TEST_F(UpdaterTest, EachReplyGivesItsDialog) {
  const std::string question = "Update Found. Version :";
  const ReplyCase cases[] = {
      {"same version", Page("2.8"), true, {"No updates found."}, {}, {}, {}},
      {"same version, trailing zero", Page("2.8.0"), true, {"No updates found."}, {}, {}, {}},
      {"older version", Page("2.7"), true, {"No updates found."}, {}, {}, {}},
      {"much older version", Page("1.0"), true, {"No updates found."}, {}, {}, {}},
      {"no version number", Page("<html>moved</html>"), true, {"No updates found."}, {}, {}, {}},
      {"newer version and line break, yes",
       Page("2.9\n"),
       true,
       {},
       {},
       {question + "2.9\n\rUpdate Now ?"},
       {kDownload}},
      {"newer version, no", Page("3.0"), false, {}, {}, {question + "3.0\rUpdate Now ?"}, {}},
      {"newer by number, not by letters", Page("2.10"), false, {}, {}, {question + "2.10\rUpdate Now ?"}, {}},
      {"newer third number", Page("2.8.1"), false, {}, {}, {question + "2.8.1\rUpdate Now ?"}, {}},
      {"empty page", Page(""), true, {}, {}, {}, {}},
      {"404 Not Found",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       true,
       {},
       {"Quillcraft|Server Down. Retry later. Error : 404 Not Found"},
       {},
       {}},
      {"404 with another reason", Status("404 Gone Away"), true, {}, {kOffline + std::string("404 Gone Away")}, {}, {}},
      {"redirect not followed",
       Status("302 Found", "Location: /elsewhere\r\n"),
       true,
       {},
       {kOffline + std::string("302 Found")},
       {},
       {}},
      {"server error",
       Status("500 Internal Server Error"),
       true,
       {},
       {kOffline + std::string("500 Internal Server Error")},
       {},
       {}},
      {"page too large",
       Page(std::string(TUpdater::kMaxBodyBytes + 1, '9')),
       true,
       {},
       {kOffline + std::string("the version page is larger than 65536 bytes")},
       {},
       {}},
  };
  for (const ReplyCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh recorders drop the records of the previous case. The answer has to be set after this,
    // because the assignment replaces the whole sink.
    m_sink = TRecordingSink();
    m_sink.m_answer = c.answerYes;
    m_opener = TRecordingOpener();
    m_server.SetReply(std::string("/") + kPath, c.reply);
    RunCheck(m_server.Port());
    EXPECT_EQ(m_sink.m_messages, c.messages);
    EXPECT_EQ(m_sink.m_errors, c.errors);
    EXPECT_EQ(m_sink.m_questions, c.questions);
    EXPECT_EQ(m_opener.m_opened, c.opened);
    // RunCheck has destroyed its updater by now; a count still at 2 would make the next case's
    // CreateUpdater return null.
    EXPECT_EQ(UpdaterCount(), 1);
  }
}

// A fetch on a server that accepts and never answers ends soon after Cancel, with nothing shown.
TEST_F(UpdaterTest, CancelEndsAFetchThatWaits) {
  // The listener accepts but sends nothing, so without Cancel the fetch below would have no reply
  // to end on.
  qctest::TSilentListener silent;
  std::unique_ptr<TUpdater> updater = CreateUpdater(m_sink, m_opener);
  // FetchPage blocks the test's own thread, so Cancel has to come from a second one. The 300 ms
  // give the fetch time to be waiting when it arrives.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    updater->Cancel();
  });
  const TVersionPage page = updater->FetchPage("127.0.0.1", kPath, silent.Port());
  // The thread uses updater by reference, so it must end before updater is destroyed; destroying a
  // joinable std::thread would also terminate the program.
  canceller.join();
  EXPECT_TRUE(page.cancelled);
  // Fetching and reporting are separate steps, and a cancelled page must stay silent in the second
  // one instead of being shown as an offline error.
  updater->ReportPage(page, "2.8", kDownload);
  EXPECT_TRUE(m_sink.m_messages.empty());
  EXPECT_TRUE(m_sink.m_errors.empty());
  EXPECT_TRUE(m_sink.m_questions.empty());
}

TEST_F(UpdaterTest, ClosedPortIsOffline) {
  RunCheck(TLoopbackHttpServer::ClosedPort());
  ASSERT_EQ(m_sink.m_errors.size(), 1u);
  // rfind with position 0 can match just at the start, so this is a prefix test. The text after it
  // comes from curl and is not fixed here.
  EXPECT_EQ(m_sink.m_errors[0].rfind(kOffline, 0), 0u) << m_sink.m_errors[0];
  EXPECT_GT(m_sink.m_errors[0].size(), std::string(kOffline).size()) << "curl's message follows";
  EXPECT_TRUE(m_sink.m_messages.empty());
  EXPECT_TRUE(m_sink.m_questions.empty());
  EXPECT_TRUE(m_opener.m_opened.empty());
}

TEST_F(UpdaterTest, RequestsThePageAtHostPortAndPath) {
  m_server.SetPage(std::string("/") + kPath, "2.8");
  std::unique_ptr<TUpdater> updater = CreateUpdater(m_sink, m_opener);
  ASSERT_NE(updater, nullptr);
  // GetPage returns the body itself, without comparing versions or asking anything.
  EXPECT_EQ(updater->GetPage("127.0.0.1", kPath, m_server.Port()), "2.8");
  ASSERT_EQ(m_server.RequestLines().size(), 1u);
  EXPECT_EQ(m_server.RequestLines()[0], std::string("GET /") + kPath + " HTTP/1.1");
  // The port belongs in the Host header because it is not the default 80.
  EXPECT_EQ(m_server.HostHeaders()[0], "127.0.0.1:" + std::to_string(m_server.Port()));
}

TEST_F(UpdaterTest, BodyIsReturnedByteForByte) {
  // The explicit length 8 keeps the NUL and the two bytes after it; built from the literal alone,
  // the string would stop after "2.8\r\n".
  const std::string body("2.8\r\n\0x\xff", 8);
  m_server.SetPage("/bytes", body);
  std::unique_ptr<TUpdater> updater = CreateUpdater(m_sink, m_opener);
  ASSERT_NE(updater, nullptr);
  EXPECT_EQ(updater->GetPage("127.0.0.1", "bytes", m_server.Port()), body);
  EXPECT_TRUE(m_sink.m_errors.empty());
}

TEST_F(UpdaterTest, OnlyOneUpdaterAtATime) {
  EXPECT_EQ(UpdaterCount(), 1);
  {
    std::unique_ptr<TUpdater> first = CreateUpdater(m_sink, m_opener);
    ASSERT_NE(first, nullptr);
    // The refused call returns null and reports through the sink. It does not raise the count,
    // which is still 2 below.
    EXPECT_EQ(CreateUpdater(m_sink, m_opener), nullptr);
    EXPECT_EQ(m_sink.m_messages, std::vector<std::string>{"Max Updaters created"});
    EXPECT_EQ(UpdaterCount(), 2);
  }
  EXPECT_EQ(UpdaterCount(), 1);
  // The slot is free again once first has gone out of scope. This updater is a temporary and dies
  // at the end of the statement.
  EXPECT_NE(CreateUpdater(m_sink, m_opener), nullptr);
}

// The first check must leave nothing behind that blocks the second: both requests reach the
// server, and each "yes" opens the download page.
TEST_F(UpdaterTest, TwoChecksInARowBothRun) {
  m_server.SetPage(std::string("/") + kPath, "2.9");
  m_sink.m_answer = true;
  RunCheck(m_server.Port());
  RunCheck(m_server.Port());
  EXPECT_EQ(m_server.RequestLines().size(), 2u);
  EXPECT_EQ(m_sink.m_questions.size(), 2u);
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(m_opener.m_opened, (std::vector<std::string>{kDownload, kDownload}));
  EXPECT_EQ(UpdaterCount(), 1);
}

} // namespace
