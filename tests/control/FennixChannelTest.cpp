#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "control/FennixBase64.h"
#include "control/FennixChannel.h"
#include "control/FennixThumbnail.h"
#include "control/FennixSocketServer.h"
#include "engine/core/SgAction.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgHandleTable.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "platform/Notifier.h"
#include "platform/SgDiagHandler.h"
#include "platform/gl/GLContext.h"
#include "engine/viewer/SgSnapshotBands.h"
#include "facade/SceneAccess.h"
#include "tests/control/ControlTestSupport.h"

using namespace fennix;
using controltest::ControlTest;
using Json = nlohmann::json;

namespace {

class ChannelTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        Create();
        m_channel = std::make_unique<FennixChannel>(m_control, [this](const std::string &line) { m_out.push_back(line); });
    }
    void TearDown() override
    {
        m_channel.reset();
        ControlTest::TearDown();
    }
    // Feeds text and answers the lines written for it, parsed.
    std::vector<Json> Send(const std::string &text)
    {
        m_out.clear();
        m_channel->Feed(text.data(), text.size());
        std::vector<Json> lines;
        for (const auto &l : m_out)
            lines.push_back(Json::parse(l));  // every line out is JSON
        return lines;
    }
    // A valid request still gets its answer.
    void ExpectAlive(const std::string &after)
    {
        const auto r = Send("{\"id\": 99, \"method\": \"IsNull\", \"params\": [0]}\n");
        ASSERT_EQ(r.size(), 1u) << after;
        EXPECT_EQ(r[0]["id"], 99) << after;
        EXPECT_EQ(r[0]["result"], 1) << after;
    }

    std::unique_ptr<FennixChannel> m_channel;
    std::vector<std::string> m_out;
};

} // namespace

TEST_F(ChannelTest, HostileLinesGetErrorsAndTheChannelGoesOn)
{
    struct Case {
        const char *what;
        std::string line;
        int code;
    };
    const std::string stale = std::to_string((std::uint64_t(5) << 32) | 77777);
    const Case cases[] = {
        {"no JSON", "{\"id\": 1, \"method\": ", kErrParse},
        {"binary", std::string("\x01\xff\xfe{", 4), kErrParse},
        {"an array", "[1, 2]", kErrRequest},
        {"a number", "42", kErrRequest},
        {"no method", "{\"id\": 1}", kErrRequest},
        {"a number for a method", "{\"id\": 1, \"method\": 5}", kErrRequest},
        {"an object for an id", "{\"id\": {}, \"method\": \"Redraw\"}", kErrRequest},
        {"a boolean for an id", "{\"id\": true, \"method\": \"IsNull\", \"params\": [0]}", kErrRequest},
        {"false for an id", "{\"id\": false, \"method\": \"IsNull\", \"params\": [0]}", kErrRequest},
        {"params no array", "{\"id\": 1, \"method\": \"Redraw\", \"params\": 3}", kErrParams},
        {"an object parameter", "{\"id\": 1, \"method\": \"IsNull\", \"params\": [{}]}", kErrParams},
        {"unknown method", "{\"id\": 1, \"method\": \"DropTables\"}", kErrUnknownMethod},
        {"wrong type", "{\"id\": 1, \"method\": \"ChangeView\", \"params\": [\"x\"]}", kErrParams},
        {"wrong count", "{\"id\": 1, \"method\": \"ChangeView\", \"params\": []}", kErrParams},
        {"huge integer", "{\"id\": 1, \"method\": \"ChangeView\", \"params\": [99999999999999999999999]}", kErrParams},
        {"huge unsigned", "{\"id\": 1, \"method\": \"Refresh\", \"params\": [18446744073709551615]}", kErrParams},
        {"huge real", "{\"id\": 1, \"method\": \"ModifyView\", \"params\": [8, 1e308, -1e308]}", 0},
        {"number past a double", "{\"id\": 1, \"method\": \"ModifyView\", \"params\": [8, 1e999, 0]}", kErrParams},
        {"stale handle", "{\"id\": 1, \"method\": \"ModelInfo\", \"params\": [1, " + stale + "]}", kErrBadHandle},
        {"invalid UTF-8 in a name", "{\"id\": 1, \"method\": \"Cookies\", \"params\": [\"\xc3\x28\"]}", kErrParse},
    };
    for (const Case &c : cases) {
        const auto r = Send(c.line + "\n");
        ASSERT_EQ(r.size(), 1u) << c.what;
        if (c.code == 0) {
            EXPECT_TRUE(r[0].contains("result")) << c.what << ": " << r[0].dump();
        } else {
            ASSERT_TRUE(r[0].contains("error")) << c.what << ": " << r[0].dump();
            EXPECT_EQ(r[0]["error"]["code"], c.code) << c.what << ": " << r[0].dump();
        }
        ExpectAlive(c.what);
    }
}

// An id comes back as the client wrote it, whatever number it is: one past
// 64 bits or with a fraction is read as a double, which would give back
// another number (or the same in another spelling).
TEST_F(ChannelTest, AnIdComesBackAsItWasWritten)
{
    struct Case {
        const char *id;
        const char *method;
        const char *params;
        const char *answer;  // "result" or "error"
    } const cases[] = {
        {"123456789012345678901234567890", "IsNull", "[0]", "result"},
        {"-98765432109876543210987654321", "IsNull", "[0]", "result"},
        {"18446744073709551616", "IsNull", "[0]", "result"},
        {"9223372036854775807", "IsNull", "[0]", "result"},
        {"0.1", "IsNull", "[0]", "result"},
        {"1.5e3", "IsNull", "[0]", "result"},
        {"-0.0", "IsNull", "[0]", "result"},
        {"123456789012345678901234567890", "DropTables", "[]", "error"},
        {"2e20", "IsNull", "[1, 2]", "error"},
        {"99999999999999999999", "Release", "[]", "result"},
    };
    for (const Case &c : cases) {
        m_out.clear();
        const std::string line = std::string("{\"params\": ") + c.params + ", \"method\": \"" + c.method +
                                 "\", \"id\": " + c.id + "}\n";
        m_channel->Feed(line.data(), line.size());
        ASSERT_EQ(m_out.size(), 1u) << line;
        const Json reply = Json::parse(m_out[0]);
        EXPECT_TRUE(reply.contains(c.answer)) << m_out[0];
        EXPECT_NE(m_out[0].find(std::string("\"id\":") + c.id + (std::string(c.answer) == "error" ? "}" : ",")),
                  std::string::npos)
            << "the id " << c.id << " came back changed: " << m_out[0];
        ExpectAlive(c.id);
    }
}

// A number past a double's range makes the line no JSON the parser takes:
// a pipelining client still learns which request it was, when the line
// starts with its id, and what was wrong.
TEST_F(ChannelTest, ALineThatCannotBeReadKeepsTheIdItStartsWith)
{
    struct Case {
        std::string line;
        Json id;
        int code;
        const char *says;
    } const cases[] = {
        {"{\"id\": 7, \"method\": \"ChangeView\", \"params\": [1e400]}", 7, kErrParams, "1e400"},
        {"{\"id\": \"tag\", \"method\": \"ModifyView\", \"params\": [8, -1e999, 0]}", "tag", kErrParams, "-1e999"},
        {"{\"method\": \"ChangeView\", \"params\": [1e400], \"id\": 8}", nullptr, kErrParams, "1e400"},
        {"{\"id\": 9, \"method\": \"ChangeView\", \"params\": [", 9, kErrParse, "no JSON"},
        {"{\"id\": [1], \"method\": ", nullptr, kErrParse, "no JSON"},
    };
    for (const Case &c : cases) {
        const auto r = Send(c.line + "\n");
        ASSERT_EQ(r.size(), 1u) << c.line;
        EXPECT_EQ(r[0]["id"], c.id) << r[0].dump();
        EXPECT_EQ(r[0]["error"]["code"], c.code) << r[0].dump();
        EXPECT_NE(r[0]["error"]["message"].get<std::string>().find(c.says), std::string::npos) << r[0].dump();
        ExpectAlive(c.line);
    }
}

TEST_F(ChannelTest, AnOverLongLineIsRefusedOnceAndForgotten)
{
    const std::string chunk(256 * 1024, 'x');
    std::vector<Json> r;
    for (int k = 0; k < 6; ++k)  // 1.5 MB in pieces, no line end yet
        for (auto &j : Send(chunk))
            r.push_back(j);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["error"]["code"], kErrTooLong);
    EXPECT_TRUE(r[0]["id"].is_null()) << r[0].dump();
    // The rest of the long line, its end, and a request in the same read.
    const auto tail = Send(chunk + "\n{\"id\": 5, \"method\": \"GetStateInt\", \"params\": [1]}\n");
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0]["id"], 5);
    EXPECT_EQ(tail[0]["result"], 0);
    // Just under the cap is read as usual (here: a long string parameter).
    const std::string big = "{\"id\": 6, \"method\": \"Cookies\", \"params\": [\"" +
                            std::string(FennixChannel::kMaxLine - 64, 'c') + "\"]}\n";
    const auto ok = Send(big);
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_TRUE(ok[0].contains("result"));
    EXPECT_EQ(m_control.Properties().cookies.size(), FennixChannel::kMaxLine - 64);

    // A pipelining client learns which of its requests was too long, when
    // the start of the line says; the replies keep the requests' order.
    const std::string tooLong = std::string(FennixChannel::kMaxLine, 'c') + "\"]}\n";
    struct Case {
        std::string start;
        Json id;
    } const cases[] = {
        {"{\"id\": 41, \"method\": \"Cookies\", \"params\": [\"", 41},
        {"{ \"method\": \"Cookies\", \"id\": \"tag\", \"params\": [\"", "tag"},
        {"{\"method\": \"Cookies\", \"params\": [\"", nullptr},
    };
    for (const Case &c : cases) {
        const auto replies = Send("{\"id\": 40, \"method\": \"IsNull\", \"params\": [0]}\n" + c.start + tooLong +
                                  "{\"id\": 42, \"method\": \"IsNull\", \"params\": [0]}\n");
        ASSERT_EQ(replies.size(), 3u) << c.start;
        EXPECT_EQ(replies[0]["id"], 40);
        EXPECT_EQ(replies[1]["id"], c.id) << replies[1].dump();
        EXPECT_EQ(replies[1]["error"]["code"], kErrTooLong);
        EXPECT_EQ(replies[2]["id"], 42);
    }
}

TEST_F(ChannelTest, RequestsSplitAcrossReadsAndEventsAsLines)
{
    EXPECT_TRUE(Send("{\"id\": \"a\", \"meth").empty());
    auto r = Send("od\": \"SetAppParam\", \"params\": [\"k\", 2.5]}\r\n\n{\"id\": 8, \"method\": \"GetAppParam\", \"params\": [\"K\"]}\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["id"], "a");
    EXPECT_EQ(r[1]["result"], 2.5);
    m_out.clear();
    m_control.FireStartSession();
    ASSERT_EQ(m_out.size(), 1u);
    EXPECT_EQ(Json::parse(m_out[0]),
              Json({{"event", "StartSession"}, {"params", Json::array({m_control.SessionText()})}}));
}

namespace {

// A connected client of the server's socket.
int Connect(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof(a.sun_path), "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A client connected and taken in by the server (-1 when it is not, within
// 100 polls).
int ConnectTaken(FennixSocketServer &server)
{
    const int fd = Connect(server.GetPath());
    for (int k = 0; fd >= 0 && k < 100 && server.GetClientCount() < 1; ++k)
        server.Poll(5);
    return server.GetClientCount() == 1 ? fd : -1;
}

// Polls the server until the client has a whole line; the deadline only
// stops a test whose reply never comes.
std::string ReadLine(FennixSocketServer &server, int fd)
{
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        server.Poll(5);
        char c;
        while (recv(fd, &c, 1, MSG_DONTWAIT) == 1) {
            if (c == '\n')
                return line;
            line += c;
        }
    }
    return "timeout: " + line;
}

class SocketTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        Create();
        char folder[] = "/tmp/fennix-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_runtime = folder;
        const char *old = std::getenv("XDG_RUNTIME_DIR");
        m_oldRuntime = old ? old : "";
        m_hadRuntime = old != nullptr;
        setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    void TearDown() override
    {
        if (m_hadRuntime)
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        rmdir(m_runtime.c_str());
        ControlTest::TearDown();
    }
    std::string m_runtime, m_oldRuntime;
    bool m_hadRuntime = false;
};

} // namespace

TEST_F(SocketTest, ThePrivateSocketAnswersManyClientsAndGoesWithTheServer)
{
    FennixSocketServer server(m_control);
    std::string error;
    ASSERT_TRUE(server.Listen("", error)) << error;
    const std::string path = server.GetPath();
    ASSERT_EQ(path.rfind(m_runtime + "/", 0), 0u) << path;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A client that leaves in the middle of a request.
    const int leaver = Connect(path);
    ASSERT_GE(leaver, 0);
    const char half[] = "{\"id\": 1, \"method\": \"Red";
    ASSERT_GT(send(leaver, half, sizeof(half) - 1, 0), 0);
    server.Poll(5);
    close(leaver);

    std::vector<int> clients;
    for (int k = 0; k < 100; ++k) {
        clients.push_back(Connect(path));
        ASSERT_GE(clients.back(), 0) << k;
    }
    for (int k = 0; k < 100; ++k) {
        const std::string request = "{\"id\": " + std::to_string(k) + ", \"method\": \"GetStateInt\", \"params\": [0]}\n";
        ASSERT_GT(send(clients[k], request.data(), request.size(), 0), 0);
    }
    for (int k = 0; k < 100; ++k) {
        const std::string line = ReadLine(server, clients[k]);
        EXPECT_EQ(line, "{\"id\":" + std::to_string(k) + ",\"result\":0}");
    }
    EXPECT_EQ(server.GetClientCount(), 100);
    // An event reaches every client.
    m_control.FireStartSession();
    const std::string started = Json({{"event", "StartSession"}, {"params", Json::array({m_control.SessionText()})}}).dump();
    for (int k = 0; k < 100; k += 33)
        EXPECT_EQ(ReadLine(server, clients[k]), started);
    for (int fd : clients)
        close(fd);
    server.Poll(20);
    EXPECT_EQ(server.GetClientCount(), 0);
    server.Close();
    EXPECT_NE(stat(path.c_str(), &st), 0);
    EXPECT_NE(stat(folder.c_str(), &st), 0);
}

TEST_F(SocketTest, APathTooLongForASocketIsRefused)
{
    FennixSocketServer server(m_control);
    std::string error;
    const std::string path = m_runtime + "/" + std::string(120, 'p');
    EXPECT_FALSE(server.Listen(path, error));
    EXPECT_NE(error.find("longer than 107 bytes"), std::string::npos) << error;
    const std::string fits = m_runtime + "/given.sock";
    ASSERT_TRUE(server.Listen(fits, error)) << error;
    EXPECT_EQ(server.GetPath(), fits);
    server.Close();
}

TEST_F(SocketTest, NoRequestIsServedInsideAnotherAndALeaverGoesOnlyAfterItsCall)
{
    FennixSocketServer server(m_control);
    std::string error;
    ASSERT_TRUE(server.Listen("", error)) << error;
    const int leaver = Connect(server.GetPath());
    const int other = Connect(server.GetPath());
    ASSERT_GE(leaver, 0);
    ASSERT_GE(other, 0);
    server.Poll(5);
    ASSERT_EQ(server.GetClientCount(), 2);
    // A host whose handler of an event runs a loop that serves the sockets
    // again, as a message box's modal loop does in a window.
    bool inside = false;
    int nestedLoops = 0;
    std::string heardInside;
    auto token = m_control.Events().Subscribe([&](const FennixEvent &e) {
        if (e.name != "ChangeButtonState" || inside)
            return;
        inside = true;
        ++nestedLoops;
        for (int k = 0; k < 4; ++k)
            server.Poll(5);
        char c;
        while (recv(other, &c, 1, MSG_DONTWAIT) == 1)
            heardInside += c;
        inside = false;
    });
    // The leaver asks for a call whose events start the loop, and goes.
    const std::string zoom = "{\"id\": 1, \"method\": \"ActivateViewTool\", \"params\": [2]}\n";
    ASSERT_GT(send(leaver, zoom.data(), zoom.size(), 0), 0);
    close(leaver);
    const std::string asks = "{\"id\": 2, \"method\": \"GetStateInt\", \"params\": [0]}\n"
                             "{\"id\": 3, \"method\": \"IsNull\", \"params\": [0]}\n";
    ASSERT_GT(send(other, asks.data(), asks.size(), 0), 0);
    server.Poll(20);
    EXPECT_GE(nestedLoops, 1);
    EXPECT_EQ(heardInside, "") << "a client was served inside another's call";
    // The other's requests are answered afterwards, in order.
    std::vector<std::string> ids;
    for (int k = 0; k < 20 && ids.size() < 2; ++k) {
        const Json line = Json::parse(ReadLine(server, other), nullptr, false);
        if (line.is_object() && line.contains("id"))
            ids.push_back(line["id"].dump() + (line.contains("result") ? "ok" : "error"));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"2ok", "3ok"}));
    server.Poll(5);
    EXPECT_EQ(server.GetClientCount(), 1) << "the leaver is removed once its call is over";
    token.Reset();
    close(other);
}

TEST_F(SocketTest, AClientThatComesLateHearsThatTheSessionStarted)
{
    FennixSocketServer server(m_control);
    std::string error;
    ASSERT_TRUE(server.Listen("", error)) << error;
    m_control.FireStartSession();
    const int late = Connect(server.GetPath());
    ASSERT_GE(late, 0);
    EXPECT_EQ(ReadLine(server, late),
              Json({{"event", "StartSession"}, {"params", Json::array({m_control.SessionText()})}}).dump());
    close(late);
}

TEST_F(ControlTest, ARefusalIsTheScriptsErrorReplyAndNobodyIsAsked)
{
    // As `fennix --stdio` has it: no window, so no view and no dialogs.
    FennixControl headless;
    ASSERT_TRUE(headless.Create(nullptr));
    std::vector<std::string> out;
    FennixChannel channel(headless, [&](const std::string &line) { out.push_back(line); });
    // A notifier that counts the boxes a person would have to click away.
    struct Counting : Notifier {
        int boxes = 0;
        int Message(const std::string &, const std::string &, Buttons buttons, Icon) override
        {
            ++boxes;
            return DefaultAnswer(buttons);
        }
    } counting;
    Notifier *previous = SetNotifier(&counting);
    struct Case {
        std::string request;
        const char *said;  // null: an ordinary reply
    } const cases[] = {
        {R"({"id": 1, "method": "Play", "params": []})", "Play: there is no view here"},
        {R"({"id": 2, "method": "OpenDialog", "params": [82, ""]})", "This dialog is not available"},
        {R"({"id": 3, "method": "OpenDialog", "params": [95, "x"]})", "This dialog is not available"},
        {R"({"id": 4, "method": "SaveToUrl", "params": ["http://example.invalid/a", ""]})", "not supported"},
        {R"({"id": 5, "method": "AboutBox", "params": []})", nullptr},
        {R"({"id": 6, "method": "LoadFile", "params": ["", true, 0]})", "LoadFile: no file was chosen"},
    };
    SgDiagCapture quiet;
    for (const Case &c : cases) {
        out.clear();
        const std::string line = c.request + "\n";
        channel.Feed(line.data(), line.size());
        ASSERT_EQ(out.size(), 1u) << c.request;
        const Json reply = Json::parse(out[0]);
        if (!c.said) {
            EXPECT_TRUE(reply.contains("result")) << c.request << ": " << out[0];
            continue;
        }
        ASSERT_TRUE(reply.contains("error")) << c.request << ": " << out[0];
        EXPECT_NE(reply["error"]["message"].get<std::string>().find(c.said), std::string::npos) << out[0];
    }
    EXPECT_EQ(counting.boxes, 0) << "a box waited for a person";
    SetNotifier(previous);
    headless.Destroy();
}

TEST_F(ChannelTest, HandlesAreWholeNumbersOfOneControlAndAScriptCanLetThemGo)
{
    auto r = Send("{\"id\": 1, \"method\": \"CreateNode\", \"params\": [\"Sphere\"]}\n");
    ASSERT_EQ(r.size(), 1u);
    ASSERT_TRUE(r[0]["result"].is_number_integer()) << r[0].dump();
    const Json made = r[0]["result"];
    const std::string handle = made.dump();
    // Sent back as the reply gave it, and as a language of doubles does;
    // each sets a radius of its own (a radius set again to the value it
    // holds changes nothing and answers 0).
    for (const auto &[as, radius] : {std::pair<std::string, std::string>{handle, "2.5"}, {handle + ".0", "3.5"}}) {
        r = Send("{\"id\": 2, \"method\": \"SetVal\", \"params\": [" + as + ", \"radius\", \"" + radius + "\"]}\n");
        EXPECT_EQ(r.at(0)["result"], 1) << as;
        r = Send("{\"id\": 3, \"method\": \"GetVal\", \"params\": [" + as + ", \"radius\"]}\n");
        EXPECT_EQ(r.at(0)["result"], radius) << as;
    }
    for (const std::string &bad : {handle + ".5", std::string("\"x\""), std::string("-1"), std::string("true")}) {
        r = Send("{\"id\": 4, \"method\": \"InsertNode\", \"params\": [0, " + bad + ", 0, 0]}\n");
        ASSERT_TRUE(r.at(0).contains("error")) << bad << ": " << r[0].dump();
    }
    // Another control refuses it.
    FennixControl other;
    ASSERT_TRUE(other.Create(nullptr));
    const DispResult crossed = other.Call("InsertNode", {DispValue::Int(0), DispValue::Int(made.get<std::int64_t>()),
                                                         DispValue::Int(0), DispValue::Int(0)});
    EXPECT_EQ(crossed.code, kErrBadHandle) << crossed.message;
    other.Destroy();

    // Let go: held no more, refused from then on, the node gone.
    const int held = m_control.GetHeldCount();
    r = Send("{\"id\": 5, \"method\": \"Release\", \"params\": [" + handle + ", " + handle + "]}\n");
    EXPECT_EQ(r.at(0)["result"], 1) << r[0].dump();
    EXPECT_EQ(m_control.GetHeldCount(), held - 1);
    EXPECT_EQ(SgHandleTable::Lookup(made.get<SgHandleTable::Handle>()), nullptr);
    r = Send("{\"id\": 6, \"method\": \"Release\", \"params\": [" + handle + "]}\n");
    EXPECT_EQ(r.at(0)["error"]["code"], kErrBadHandle);
    r = Send("{\"id\": 7, \"method\": \"GetVal\", \"params\": [" + handle + ", \"radius\"]}\n");
    EXPECT_EQ(r.at(0)["error"]["code"], kErrBadHandle);
}

TEST_F(SocketTest, AStaleSocketIsReplacedAndALiveOneKept)
{
    const std::string path = m_runtime + "/named.sock";
    {
        // A run that ended without removing its socket.
        const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof(a.sun_path), "%s", path.c_str());
        ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
        close(dead);
    }
    FennixSocketServer server(m_control);
    std::string error;
    ASSERT_TRUE(server.Listen(path, error)) << error;
    const int client = Connect(path);
    ASSERT_GE(client, 0);
    const std::string ask = "{\"id\": 1, \"method\": \"IsNull\", \"params\": [0]}\n";
    ASSERT_GT(send(client, ask.data(), ask.size(), 0), 0);
    EXPECT_EQ(ReadLine(server, client), "{\"id\":1,\"result\":1}");
    // A second server on a live socket is refused and leaves it alone.
    FennixSocketServer second(m_control);
    EXPECT_FALSE(second.Listen(path, error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    ASSERT_GT(send(client, ask.data(), ask.size(), 0), 0);
    EXPECT_EQ(ReadLine(server, client), "{\"id\":1,\"result\":1}");
    close(client);
    server.Close();
}

TEST_F(ChannelTest, WhatTheScenesFormulasWereRefusedReachesTheScript)
{
    // A scene given inline whose formulas remove a file, quit, loop and
    // recurse: it is read, and the reply says what was refused.
    const std::string scene = "#VRML V1.0 ascii\nSeparator {\nParametricObject {\nObject {\nNodeName \"PO\"\n"
                              "Transform {\n}\nSeparator {\nDEF 1_1 ParametricModel {\nObject {\nTransform {\n}\n"
                              "Separator {\nDEF 1_2 Cube {\n}\nDEF 1_3 Cube {\n}\n}\n}\n"
                              "PMParamList { 20005 w 1 [ ] }\nPMFormulaList {\n[\n"
                              "0 1_2 width \"(progn (file-remove \"\"fennix_channel_victim\"\") 2)\" ,\n"
                              "0 1_3 width \"(progn (quit) 2)\" ,\n] }\n}\n}\n}\nPOParamList { w 1 }\n}\n}\n";
    SgDiagCapture quiet;
    Json request = {{"id", 1}, {"method", "file"}, {"params", {scene}}};
    const auto r = Send(request.dump() + "\n");
    ASSERT_EQ(r.size(), 1u);
    ASSERT_TRUE(r[0].contains("result")) << r[0].dump();
    ASSERT_TRUE(r[0].contains("warnings")) << r[0].dump() << "\n" << quiet.GetText();
    EXPECT_NE(r[0]["warnings"].dump().find("not allowed"), std::string::npos) << r[0].dump();
    ExpectAlive("after the hostile formulas");
}

TEST_F(ChannelTest, EveryRefusalInTheWindowIsAnErrorReplyWithItsText)
{
    SgDiagCapture quiet;
    struct Case {
        std::string request;
        const char *said;
    } const cases[] = {
        {R"({"id": 1, "method": "Play", "params": []})", "nothing to play"},
        // Nothing selected, or no such dialog in this window: none opens.
        {R"({"id": 2, "method": "OpenDialog", "params": [80, ""]})", "dialog 80"},
        {R"({"id": 3, "method": "OpenDialog", "params": [81, ""]})", "dialog 81"},
        {R"({"id": 4, "method": "OpenDialog", "params": [83, ""]})", "dialog 83"},
        {R"({"id": 5, "method": "OpenDialog", "params": [87, ""]})", "dialog 87"},
        {R"({"id": 6, "method": "OpenDialog", "params": [88, ""]})", "dialog 88"},
        {R"({"id": 7, "method": "OpenDialog", "params": [89, ""]})", "dialog 89"},
        {R"({"id": 8, "method": "OpenDialog", "params": [91, ""]})", "dialog 91"},
        {R"({"id": 9, "method": "OpenDialog", "params": [94, ""]})", "dialog 94"},
        {R"({"id": 10, "method": "MaterialDialog", "params": [0]})", "dialog 80"},
        {R"({"id": 11, "method": "TextureDialog", "params": []})", "dialog 81"},
        {R"({"id": 12, "method": "SetVal", "params": [true, "radius", "2"]})", "handle or name"},
        {R"({"id": 13, "method": "SetVal", "params": [null, "radius", "2"]})", "handle or name"},
    };
    for (const Case &c : cases) {
        const auto r = Send(c.request + "\n");
        ASSERT_EQ(r.size(), 1u) << c.request;
        ASSERT_TRUE(r[0].contains("error")) << c.request << ": " << r[0].dump();
        EXPECT_NE(r[0]["error"]["message"].get<std::string>().find(c.said), std::string::npos) << r[0].dump();
    }
    ExpectAlive("after the refusals");
}

namespace {

// Whole lines a client has received so far (read without waiting).
struct Received {
    std::string partial;
    std::vector<std::string> lines;
    bool closed = false;

    void Take(int fd)
    {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n == 0)
                closed = true;
            if (n <= 0)
                return;
            partial.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
                lines.push_back(partial.substr(0, end));
        }
    }
};

std::string Request(int id, const std::string &method, const std::string &params = "")
{
    return "{\"id\": " + std::to_string(id) + ", \"method\": \"" + method + "\", \"params\": [" + params + "]}\n";
}

} // namespace

TEST_F(SocketTest, AStreamingClientLeavesRoomForAnotherAndHearsAsItGoes)
{
    FennixSocketServer server(m_control);
    std::string error;
    ASSERT_TRUE(server.Listen("", error)) << error;
    const int streamer = Connect(server.GetPath());
    const int other = Connect(server.GetPath());
    ASSERT_GE(streamer, 0);
    ASSERT_GE(other, 0);
    for (int k = 0; k < 100 && server.GetClientCount() < 2; ++k)
        server.Poll(5);
    ASSERT_EQ(server.GetClientCount(), 2);
    // The streamer's socket holds as many requests as it takes before the
    // server looks at it.
    int sent = 0;
    for (;; ++sent) {
        const std::string line = Request(sent, "GetStateInt", "0");
        if (send(streamer, line.data(), line.size(), MSG_DONTWAIT) != static_cast<ssize_t>(line.size()))
            break;
    }
    ASSERT_GT(sent, static_cast<int>(4 * FennixChannel::kTurnLines));
    const std::string ask = Request(7, "GetCurrentLayer");
    ASSERT_EQ(send(other, ask.data(), ask.size(), 0), static_cast<ssize_t>(ask.size()));
    Received streamed, answered;
    for (int round = 0; round < 10000 && answered.lines.empty(); ++round) {
        server.Poll(0);
        streamed.Take(streamer);
        answered.Take(other);
    }
    ASSERT_EQ(answered.lines.size(), 1u) << "the second client was never answered";
    EXPECT_EQ(Json::parse(answered.lines[0])["id"], 7);
    // The other was answered after one turn of the streamer's, and the
    // streamer had its first replies before its last line was read.
    EXPECT_GE(streamed.lines.size(), 1u);
    EXPECT_LE(streamed.lines.size(), FennixChannel::kTurnLines) << "of " << sent << " streamed lines";
    // The rest of the stream is answered too, in order.
    for (int round = 0; round < 100000 && static_cast<int>(streamed.lines.size()) < sent; ++round) {
        server.Poll(0);
        streamed.Take(streamer);
    }
    ASSERT_EQ(static_cast<int>(streamed.lines.size()), sent);
    for (int k = 0; k < sent; k += sent / 7)
        EXPECT_EQ(Json::parse(streamed.lines[k])["id"], k);
    close(streamer);
    close(other);
}

TEST_F(SocketTest, AReadingClientPipeliningLargeRepliesGetsThemAll)
{
    // A scene whose text is about 1.8 MB.
    const std::string scene = m_runtime + "/large.kvrx";
    {
        // One long name makes it cheap to write, and as long as many objects.
        const std::string text = "#VRML V1.0 ascii\nSeparator {\nObject {\nNodeName \"" + std::string(1800u << 10, 'n') +
                                 "\"\nTransform {\n}\nSeparator {\nCube {\n}\n}\n}\n}\n";
        FILE *out = std::fopen(scene.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    ASSERT_TRUE(m_control.Call("LoadFile", {DispValue::Str(scene), DispValue::Bool(true), DispValue::Real(0)}).ok);
    std::remove(scene.c_str());
    FennixSocketServer server(m_control);
    std::string error;
    ASSERT_TRUE(server.Listen("", error)) << error;
    const int client = Connect(server.GetPath());
    ASSERT_GE(client, 0);
    constexpr int kRequests = 50;
    std::string requests;
    for (int k = 0; k < kRequests; ++k)
        requests += Request(k, "SaveToString");
    ASSERT_EQ(send(client, requests.data(), requests.size(), 0), static_cast<ssize_t>(requests.size()));
    Received got;
    for (int round = 0; round < 1000000 && got.lines.size() < kRequests && !got.closed; ++round) {
        server.Poll(0);
        got.Take(client);
    }
    ASSERT_EQ(got.lines.size(), static_cast<std::size_t>(kRequests)) << (got.closed ? "the client was dropped" : "");
    for (int k = 0; k < kRequests; ++k) {
        const std::string &reply = got.lines[k];
        EXPECT_EQ(reply.rfind("{\"id\":" + std::to_string(k) + ",\"result\":\"", 0), 0u) << reply.substr(0, 80);
        EXPECT_GT(reply.size(), 1800u << 10);
    }
    close(client);
}

TEST_F(SocketTest, LinesTakenInAreAnsweredWithoutMoreInputWhileRoundsSaySo)
{
    FennixSocketServer server(m_control);
    std::string error;
    ASSERT_TRUE(server.Listen("", error)) << error;
    const int client = ConnectTaken(server);
    ASSERT_GE(client, 0) << "the server took the client in";
    ASSERT_EQ(server.Fds().size(), 2u) << "the client's socket is watched while nothing of its waits";
    // Several turns' worth of lines and the start of one more in one write:
    // the first read takes them all in, and the socket stays quiet after it.
    constexpr int kLines = 3 * static_cast<int>(FennixChannel::kTurnLines) + 1;
    std::string burst;
    for (int k = 0; k < kLines; ++k)
        burst += Request(k, "GetStateInt", "0");
    const std::string last = Request(kLines, "GetStateInt", "0");
    burst += last.substr(0, 10);
    ASSERT_EQ(send(client, burst.data(), burst.size(), 0), static_cast<ssize_t>(burst.size()));
    // The window's loop: a round once the socket is readable, then another
    // as long as the last one did something; then it only waits on Fds().
    Received got;
    int rounds = 0;
    for (bool did = server.Poll(5000); did && rounds < 10000; ++rounds) {
        got.Take(client);
        did = server.Poll(0);
    }
    got.Take(client);
    ASSERT_EQ(got.lines.size(), static_cast<std::size_t>(kLines))
        << "a round said it had nothing to do while lines it had read still waited";
    for (int k = 0; k < kLines; ++k)
        EXPECT_EQ(Json::parse(got.lines[k])["id"], k);
    EXPECT_GE(rounds, kLines / static_cast<int>(FennixChannel::kTurnLines)) << "the lines took turns";
    // Nothing is left to a round that nobody runs: the socket is watched
    // again, and the rest of the last line is answered when it comes.
    EXPECT_EQ(server.Fds().size(), 2u);
    const std::string rest = last.substr(10);
    ASSERT_EQ(send(client, rest.data(), rest.size(), 0), static_cast<ssize_t>(rest.size()));
    EXPECT_EQ(Json::parse(ReadLine(server, client))["id"], kLines);
    close(client);
}

namespace {

// A headless canvas that tells the paints done at once from those left to
// an event loop.
class PaintCountingWindow : public SgHeadlessWindow {
public:
    PaintCountingWindow() : SgHeadlessWindow(160, 120) {}
    void InvalidateNow() override
    {
        ++m_now;
        SgHeadlessWindow::InvalidateNow();
    }
    void InvalidateLater() override { ++m_later; }

    int m_now = 0;
    int m_later = 0;
};

std::string SceneOfSpheres(int count)
{
    std::string text = "#VRML V1.0 ascii 102\nSeparator {\n";
    for (int i = 0; i < count; ++i)
        text += "Object {\nSphere {\nNodeName \"s" + std::to_string(i) + "\"\n\tradius 0.3\n}\n}\n";
    return text + "}\n";
}

} // namespace

// What a script's edits and reads of one named node cost the engine, in
// node visits per request, on scenes of 1,000 and 10,000 objects: the same,
// and a handful, once the name was looked up the first time.
TEST_F(ControlTest, ScriptedEditsOfANamedNodeVisitNoMoreOfALargerScene)
{
    ASSERT_NO_FATAL_FAILURE(Create());
    // As the window's canvas: the edits' paints wait for the loop's timers,
    // which this test leaves alone.
    m_window->SetPacedPaints(true);
    std::vector<std::string> out;
    FennixChannel channel(m_control, [&](const std::string &line) { out.push_back(line); });
    std::vector<uint64_t> perRequest;
    for (const int objects : {1000, 10000}) {
        const std::string load = Json({{"id", 1}, {"method", "file"}, {"params", {SceneOfSpheres(objects)}}}).dump() + "\n";
        channel.Feed(load.data(), load.size());
        const std::string last = "s" + std::to_string(objects - 1);
        auto request = [&](int id, const char *method, std::vector<std::string> params) {
            return Json({{"id", id}, {"method", method}, {"params", params}}).dump() + "\n";
        };
        const std::string first = request(0, "SetFieldVal", {last, "radius", "0.2"});
        channel.Feed(first.data(), first.size());
        constexpr int kRequests = 20;
        std::string lines;
        for (int i = 0; i < kRequests; i += 2) {
            lines += request(i, "SetFieldVal", {last, "radius", i % 4 ? "0.5" : "0.4"});
            lines += request(i + 1, "GetFieldValue", {last, "radius"});
        }
        out.clear();
        const uint64_t before = SgAction::VisitsOnThisThread();
        channel.Feed(lines.data(), lines.size());
        perRequest.push_back((SgAction::VisitsOnThisThread() - before) / kRequests);
        ASSERT_EQ(out.size(), static_cast<size_t>(kRequests)) << objects << " objects";
        EXPECT_EQ(Json::parse(out.back())["result"], "0.5") << out.back();
    }
    EXPECT_EQ(perRequest[0], perRequest[1]) << "visits per request grew with the scene";
    EXPECT_LE(perRequest[1], 16u) << "a request searched the scene";
}

// A search by name that was answered before stays right after the scene
// changes under it: a rename, a node of that name put before it, the node
// gone.
TEST_F(ControlTest, ANameLookedUpBeforeFollowsRenamesAndMoves)
{
    ASSERT_NO_FATAL_FAILURE(Create());
    FennixChannel channel(m_control, [](const std::string &) {});
    const std::string load = Json({{"id", 1}, {"method", "file"}, {"params", {SceneOfSpheres(3)}}}).dump() + "\n";
    channel.Feed(load.data(), load.size());
    SgDocument *document = m_control.GetFacade()->GetDocument();
    SgNode *s2 = document->FindNode("s2");
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(document->FindNode("renamed"), nullptr);
    s2->SetName("renamed");
    EXPECT_EQ(document->FindNode("s2"), nullptr) << "a renamed node was still found by its old name";
    EXPECT_EQ(document->FindNode("renamed"), s2) << "a miss was kept past the rename that made the name";
    SgNode *s0 = document->FindNode("s0");
    ASSERT_NE(s0, nullptr);
    s0->SetName("renamed");
    EXPECT_EQ(document->FindNode("renamed"), s0) << "the first node of a name in the scene is no longer the answer";
    auto *father = dynamic_cast<SgGroup *>(s0->GetFirstFather());
    ASSERT_NE(father, nullptr);
    father->DeleteChild(s0);
    EXPECT_EQ(document->FindNode("renamed"), s2) << "a node that left the scene was still found";
}

TEST_F(ControlTest, ScriptedEditsOnlyMarkTheViewWhateverTheSceneSize)
{
    auto owned = std::make_unique<PaintCountingWindow>();
    PaintCountingWindow &window = *owned;
    m_window = std::move(owned);
    ASSERT_TRUE(m_control.Create(m_window.get()));
    std::vector<std::string> out;
    FennixChannel channel(m_control, [&](const std::string &line) { out.push_back(line); });
    for (const int objects : {100, 2000}) {
        const std::string load = Json({{"id", 1}, {"method", "file"}, {"params", {SceneOfSpheres(objects)}}}).dump() + "\n";
        channel.Feed(load.data(), load.size());
        const std::string last = "s" + std::to_string(objects - 1);
        window.m_now = window.m_later = 0;
        out.clear();
        std::string edits;
        for (int i = 0; i < 20; ++i)
            edits += Json({{"id", i}, {"method", "SetFieldVal"}, {"params", {last, "radius", i % 2 ? "0.5" : "0.4"}}})
                         .dump() + "\n";
        channel.Feed(edits.data(), edits.size());
        ASSERT_EQ(out.size(), 20u) << objects << " objects";
        EXPECT_FALSE(Json::parse(out.back()).contains("error")) << out.back();
        EXPECT_EQ(window.m_now, 0) << "a scripted edit painted the whole scene of " << objects << " objects";
        EXPECT_GE(window.m_later, 1) << "the edits of " << objects << " objects left the view as it was";
        EXPECT_EQ(m_control.GetFacade()->GetSceneAccess().GetFieldValue(last.c_str(), "radius"), "0.5");
    }
    // Outside a script's request a redraw still paints before it returns.
    window.m_now = 0;
    m_control.GetFacade()->Redraw();
    EXPECT_EQ(window.m_now, 1);
}

namespace {

// How many times `word` stands in `text`.
int Occurrences(const std::string &text, const std::string &word)
{
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

} // namespace

// A scene read with warnings (a field the node does not have, a size no
// float holds) is read: FileName, LoadFile and the file property answer
// success with the warnings beside it, and a script that does it again gets
// the scene once. A file that is not read is an error and changes nothing.
TEST_F(ChannelTest, AReadWithWarningsSucceedsCarryingThemAndARefusalChangesNothing)
{
    const std::string text = "#VRML V1.0 ascii\nSeparator {\nSphere { radius 1e999 }\nCube { bogus 3 }\n}\n";
    const std::filesystem::path warned =
        std::filesystem::temp_directory_path() / ("fennix_warned_" + std::to_string(getpid()) + ".wrl");
    {
        std::ofstream out(warned);
        out << text;
    }
    const std::string path = warned.string();
    const std::string missing = path + ".missing";
    struct Case {
        Json params;
        const char *method;
        bool read;  // replaces the scene with the warned one
    } const cases[] = {
        {{path}, "FileName", true},
        {{path, true, 0}, "LoadFile", true},
        {{path, true, 0}, "LoadFile", true},  // again: the scene once, not twice
        {{text}, "file", true},
        {{missing}, "FileName", false},
        {{missing, true, 0}, "LoadFile", false},
        {{"no scene at all"}, "file", false},
    };
    SgDiagCapture quiet;
    int id = 0;
    for (const Case &c : cases) {
        // An empty scene before each, so that what a read did shows.
        Send(Json({{"id", ++id}, {"method", "file"}, {"params", {"#VRML V1.0 ascii\nSeparator {\n}\n"}}}).dump() + "\n");
        const std::string before = Send(Request(++id, "SaveToString"))[0]["result"];
        const std::string nameBefore = Send(Request(++id, "FileName"))[0]["result"];
        const Json request = {{"id", ++id}, {"method", c.method}, {"params", c.params}};
        const auto r = Send(request.dump() + "\n");
        ASSERT_EQ(r.size(), 1u) << request.dump();
        const std::string after = Send(Request(++id, "SaveToString"))[0]["result"];
        const std::string nameAfter = Send(Request(++id, "FileName"))[0]["result"];
        if (c.read) {
            ASSERT_TRUE(r[0].contains("result")) << request.dump() << " -> " << r[0].dump();
            ASSERT_TRUE(r[0].contains("warnings")) << request.dump() << " -> " << r[0].dump();
            EXPECT_NE(r[0]["warnings"].dump().find("bogus"), std::string::npos) << r[0].dump();
            EXPECT_EQ(Occurrences(after, "Cube"), 1) << request.dump() << " read the scene once:\n" << after;
            if (std::string(c.method) != "file") {
                EXPECT_EQ(nameAfter, path) << request.dump();
            }
        } else {
            ASSERT_TRUE(r[0].contains("error")) << request.dump() << " -> " << r[0].dump();
            EXPECT_EQ(after, before) << request.dump() << " failed but changed the scene";
            EXPECT_EQ(nameAfter, nameBefore) << request.dump() << " failed but changed the file name";
        }
    }
    std::filesystem::remove(warned);
}

// A view a script opens can be closed with Release of its handle: its
// window and viewer go (the document shows one view fewer, the handle table
// holds one fewer), however many a long script opens one after another.
TEST_F(ControlTest, AViewAScriptOpenedIsClosedByReleasingItsHandle)
{
    FennixControl headless;
    ASSERT_TRUE(headless.Create(nullptr));
    std::vector<std::string> out;
    FennixChannel channel(headless, [&](const std::string &line) { out.push_back(line); });
    auto send = [&](const std::string &line) {
        out.clear();
        const std::string text = line + "\n";
        channel.Feed(text.data(), text.size());
        return out.empty() ? Json() : Json::parse(out.back());
    };
    SgDiagCapture quiet;
    SgDocument *document = headless.GetFacade()->GetDocument();
    const int viewsBefore = document->Viewers().GetViewerCount();
    const int handlesBefore = SgHandleTable::GetViewerCount();
    std::size_t contextsBefore = 0;
    // Five hundred views opened and closed in turn hold nothing: the views,
    // their handles and their GL contexts are counted after each.
    for (int round = 0; round < 500; ++round) {
        const Json opened = send(R"({"id": 1, "method": "CreateViewer", "params": ["v", )" + std::to_string(32 + round) +
                                 R"(, 24]})");
        ASSERT_TRUE(opened.contains("result")) << opened.dump();
        const std::int64_t view = opened["result"];
        EXPECT_EQ(document->Viewers().GetViewerCount(), viewsBefore + 1);
        EXPECT_TRUE(send(R"({"id": 2, "method": "Redraw", "params": []})").contains("result"));
        const Json released = send(R"({"id": 3, "method": "Release", "params": [)" + std::to_string(view) + "]}");
        ASSERT_TRUE(released.contains("result")) << released.dump();
        EXPECT_EQ(released["result"], 1);
        EXPECT_EQ(document->Viewers().GetViewerCount(), viewsBefore) << "round " << round << ": the view stayed";
        EXPECT_EQ(SgHandleTable::GetViewerCount(), handlesBefore) << "round " << round << ": its handle stayed";
        // The first round leaves what drawing keeps once (a context for pictures).
        if (round == 1)
            contextsBefore = GLContext::GetLiveCount();
        if (round > 1) {
            ASSERT_EQ(GLContext::GetLiveCount(), contextsBefore) << "round " << round << ": the view's context stayed";
        }
        // Gone: the view methods are refused again, and the handle names nothing.
        EXPECT_EQ(send(R"({"id": 4, "method": "Redraw", "params": []})")["error"]["code"], kErrNotAvailable);
        EXPECT_TRUE(send(R"({"id": 5, "method": "Release", "params": [)" + std::to_string(view) + "]}").contains("error"));
    }
    headless.Destroy();
}

namespace {

const char kCubeScene[] = "#VRML V1.0 ascii\nSeparator {\nObject {\nNodeName \"box\"\nTransform {\n}\nSeparator {\n"
                          "Material {\ndiffuseColor 1 0 0\n}\nCube {\n}\n}\n}\n}\n";

// The replies among the lines a client heard (events left out).
std::vector<Json> Replies(const std::vector<std::string> &lines)
{
    std::vector<Json> replies;
    for (const std::string &line : lines) {
        Json j = Json::parse(line);
        if (j.contains("id"))
            replies.push_back(std::move(j));
    }
    return replies;
}

std::uint32_t Le32(const std::string &bytes, std::size_t at)
{
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

} // namespace

// A picture larger than a band is drawn a band at a time: each turn of its
// client draws one band, the other client is answered between them, and no
// reply of the picture's client comes before the whole picture does.
TEST_F(ControlTest, ALargePictureIsDrawnABandATimeWhileOtherClientsAreAnswered)
{
    Create();
    SgDiagCapture quiet;
    ASSERT_TRUE(m_control.Call("file", {DispValue::Str(kCubeScene)}).ok);
    std::vector<std::string> pictureLines;
    std::vector<std::string> otherLines;
    FennixChannel picture(m_control, [&](const std::string &line) { pictureLines.push_back(line); });
    FennixChannel other(m_control, [&](const std::string &line) { otherLines.push_back(line); });
    constexpr int kWidth = 1500;
    constexpr int kHeight = 1400;
    const int bands = SgSnapshotBands(kWidth, kHeight).GetBandCount();
    ASSERT_GE(bands, 3) << "the picture is larger than a band";
    const std::string ask = R"({"id": 1, "method": "GetThumbnail", "params": [1500, 1400]})" "\n"
                            R"({"id": 2, "method": "N1", "params": []})" "\n";
    picture.Append(ask.data(), ask.size());
    int turns = 0;
    while (picture.HasLine() && turns <= bands + 2) {
        EXPECT_TRUE(Replies(pictureLines).empty()) << "turn " << turns << ": a reply before the picture was done";
        picture.ServeTurn();
        ++turns;
        const std::string asked = R"({"id": )" + std::to_string(100 + turns) + R"(, "method": "N1", "params": []})" "\n";
        other.Append(asked.data(), asked.size());
        other.ServeTurn();
        ASSERT_EQ(Replies(otherLines).size(), static_cast<std::size_t>(turns)) << "the other client waited";
        if (Replies(pictureLines).size() == 1)
            break;
    }
    // One turn takes the request, one draws each band; the line behind it
    // waits for the picture.
    EXPECT_EQ(turns, 1 + bands);
    std::vector<Json> replies = Replies(pictureLines);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0].contains("result")) << replies[0].dump().substr(0, 300);
    EXPECT_TRUE(picture.HasLine()) << "the next request waits behind the picture";
    picture.ServeTurn();
    EXPECT_EQ(Replies(pictureLines).size(), 2u);

    std::string bmp;
    ASSERT_TRUE(Base64Decode(replies[0]["result"].get<std::string>(), bmp));
    const std::size_t row = (kWidth * 3 + 3) / 4 * 4;
    ASSERT_EQ(bmp.size(), 54 + row * kHeight);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 18), static_cast<std::uint32_t>(kWidth));
    EXPECT_EQ(Le32(bmp, 22), static_cast<std::uint32_t>(kHeight));
    // The cube in the middle, the background at the corners, whichever band.
    auto at = [&](int x, int y) {
        const std::size_t k = 54 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3;
        return std::array<int, 3>{static_cast<std::uint8_t>(bmp[k + 2]), static_cast<std::uint8_t>(bmp[k + 1]),
                                  static_cast<std::uint8_t>(bmp[k])};
    };
    const auto centre = at(kWidth / 2, kHeight / 2);
    EXPECT_GT(centre[0], 100);
    EXPECT_LT(centre[1], 60);
    const auto corner = at(0, 0);
    for (const auto &[x, y] : {std::pair{kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
        EXPECT_EQ(at(x, y), corner) << x << ", " << y;
    EXPECT_NE(centre, corner);
}

TEST_F(SocketTest, AClientThatHangsUpMidPictureTakesItsWorkWithIt)
{
    SgDiagCapture quiet;
    ASSERT_TRUE(m_control.Call("file", {DispValue::Str(kCubeScene)}).ok);
    FennixSocketServer server(m_control);
    std::string error;
    ASSERT_TRUE(server.Listen("", error)) << error;
    const int client = ConnectTaken(server);
    ASSERT_GE(client, 0) << "the server took the client in";
    const int bands = SgSnapshotBands(1500, 1400).GetBandCount();
    ASSERT_GE(bands, 3);
    const std::string ask = R"({"id": 1, "method": "GetThumbnail", "params": [1500, 1400]})" "\n";
    ASSERT_EQ(send(client, ask.data(), ask.size(), 0), static_cast<ssize_t>(ask.size()));
    // The request is read and its picture begun, then the client goes.
    for (int k = 0; k < 100 && !server.HasWaitingRequests(); ++k)
        server.Poll(5);
    ASSERT_TRUE(server.HasWaitingRequests()) << "the picture never began";
    close(client);
    // Nobody can take the reply: the rest of the picture is not drawn.
    int polls = 0;
    while (server.GetClientCount() > 0 && polls < bands + 5) {
        server.Poll(5);
        ++polls;
    }
    EXPECT_EQ(server.GetClientCount(), 0);
    EXPECT_LT(polls, bands - 1) << "the picture went on after its client hung up";
}

// The view closed while its picture is drawn (another client, the window)
// is the picture's error; a client that goes meanwhile takes its work with
// it, and the control serves on.
TEST_F(ControlTest, APictureWhoseViewClosesMeanwhileIsAnErrorAndAClientThatGoesTakesItsWork)
{
    Create();
    SgDiagCapture quiet;
    ASSERT_TRUE(m_control.Call("file", {DispValue::Str(kCubeScene)}).ok);
    const std::string ask = R"({"id": 1, "method": "GetThumbnail", "params": [1500, 1400]})" "\n";
    {
        std::vector<std::string> lines;
        FennixChannel going(m_control, [&](const std::string &line) { lines.push_back(line); });
        going.Append(ask.data(), ask.size());
        going.ServeTurn();
        going.ServeTurn();
        EXPECT_TRUE(going.HasLine());
        EXPECT_TRUE(Replies(lines).empty());
    }
    EXPECT_TRUE(m_control.Call("N1", {}).ok);

    std::vector<std::string> lines;
    FennixChannel channel(m_control, [&](const std::string &line) { lines.push_back(line); });
    channel.Append(ask.data(), ask.size());
    channel.ServeTurn();
    channel.ServeTurn();
    ASSERT_TRUE(Replies(lines).empty());
    m_window->DestroyWindow();
    for (int turn = 0; turn < 8 && Replies(lines).empty(); ++turn)
        channel.ServeTurn();
    const std::vector<Json> replies = Replies(lines);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0].contains("error")) << replies[0].dump().substr(0, 300);
    EXPECT_EQ(replies[0]["error"]["code"], kErrFailed);
    EXPECT_NE(replies[0]["error"]["message"].get<std::string>().find("the view was closed"), std::string::npos)
        << replies[0].dump();
    EXPECT_FALSE(channel.HasLine());
}

// The size is refused before anything is drawn when the reply could not
// carry it, naming the limit; each side up to the offscreen surface's and
// any shape within the bound is taken.
TEST(ThumbnailSizeTest, APictureIsRefusedOnlyWhereOneReplyCannotCarryIt)
{
    struct Case {
        std::int64_t width;
        std::int64_t height;
        bool taken;
    };
    for (const Case &c : {Case{1, 1, true}, Case{4096, 4096, true}, Case{16384, 1024, true}, Case{1024, 16384, true},
                          Case{16384, 1, true}, Case{4097, 4096, false}, Case{16384, 1025, false},
                          Case{16384, 16384, false}, Case{0, 5, false}, Case{16385, 1, false}}) {
        const DispResult r = FennixThumbnail::CheckSize(c.width, c.height);
        EXPECT_EQ(r.ok, c.taken) << c.width << " x " << c.height << ": " << r.message;
        if (!r.ok) {
            EXPECT_EQ(r.code, kErrParams) << c.width << " x " << c.height;
        }
        if (!c.taken && c.width >= 1 && c.width <= 16384 && c.height >= 1 && c.height <= 16384) {
            EXPECT_NE(r.message.find("64 MB"), std::string::npos) << r.message;
        }
    }
}
