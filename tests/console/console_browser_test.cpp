// The console page in a real browser: Debian's Chromium, headless, driven
// through chromedriver's WebDriver, against the show in its window, and
// against the console in-process with a stand-in for the frame loop where
// the show is to answer as a test wants. Screenshots at a phone's and a
// laptop's size go to the folder INTERLUDE_CONSOLE_SCREENSHOTS names, when
// it is set.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "console/console_fixture.h"
#include "console/show_with_console.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The member name under which a WebDriver find-element answer holds the element's reference;
// Element() reads it to build the per-element paths.
constexpr char kElement[] = "element-6066-11e4-a52e-4f735466cecf";

// One Chromium, driven by WebDriver.
class Browser {
public:
    // Launches chromedriver on a free port, polls /status up to 100 times 100 ms apart until it
    // answers, then asks for a headless Chromium session that keeps its data in `profile`. Returns
    // true only when the answer carries a non-empty sessionId, and every other method needs that
    // session.
    bool Start(const std::string& profile) {
        port_ = FreePort();
        if (!driver_.Start({"/usr/bin/chromedriver", "--port=" + std::to_string(port_)})) {
            return false;
        }
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        // A call with no answer within 30 s fails, and Call then returns null JSON.
        client_->set_read_timeout(30, 0);
        // A Result converts to false when the request got no reply, so this loop ends at the
        // driver's first answer or after about 10 s.
        for (int i = 0; i < 100 && !client_->Get("/status"); ++i)
            std::this_thread::sleep_for(100ms);
        const json options = {
            {"binary", "/usr/bin/chromium"},
            {"args",
             {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--hide-scrollbars", "--user-data-dir=" + profile}}};
        const json session = Call(
            "POST", "/session",
            {{"capabilities",
              {{"alwaysMatch", {{"browserName", "chrome"}, {"goog:chromeOptions", options}}}}}});
        // value() gives "" when sessionId is absent. That leaves session_ empty, and the
        // destructor then skips the DELETE.
        session_ = session.value("sessionId", "");
        return !session_.empty();
    }
    // Ends the session only if one was opened, and kills the driver process in either case.
    ~Browser() {
        if (!session_.empty()) Call("DELETE", "/session/" + session_);
        driver_.Kill();
    }

    // Any method other than GET or DELETE is sent as a POST with `body` as JSON. Returns the
    // answer's "value" member. It returns null JSON when there is no reply, when the body does not
    // parse (non-throwing parse), or when "value" is missing, so callers check the type before
    // reading.
    json Call(const std::string& method, const std::string& path,
              const json& body = json::object()) {
        httplib::Result result = method == "GET" ? client_->Get(path)
                                 : method == "DELETE"
                                     ? client_->Delete(path)
                                     : client_->Post(path, body.dump(), "application/json");
        if (!result) return json();
        const json answer = json::parse(result->body, nullptr, false);
        return answer.is_object() && answer.contains("value") ? answer["value"] : json();
    }
    json Session(const std::string& method, const std::string& path,
                 const json& body = json::object()) {
        return Call(method, "/session/" + session_ + path, body);
    }
    void Open(const std::string& url) { Session("POST", "/url", {{"url", url}}); }
    // get<std::string> throws if the answer is not a string, for example null after a failed call.
    std::string Url() { return Session("GET", "/url").get<std::string>(); }
    void Resize(int width, int height) {
        Session("POST", "/window/rect", {{"width", width}, {"height", height}});
    }
    // Looks up the first match for the CSS selector and returns its reference, or "" when the
    // answer holds none.
    std::string Element(const std::string& css) {
        const json found = Session("POST", "/element", {{"using", "css selector"}, {"value", css}});
        return found.is_object() && found.contains(kElement) ? found[kElement].get<std::string>()
                                                             : "";
    }
    std::string Text(const std::string& css) {
        const json text = Session("GET", "/element/" + Element(css) + "/text");
        return text.is_string() ? text.get<std::string>() : "";
    }
    void Click(const std::string& css) { Session("POST", "/element/" + Element(css) + "/click"); }
    void Type(const std::string& css, const std::string& text) {
        Session("POST", "/element/" + Element(css) + "/value", {{"text", text}});
    }
    // The text of `css` once it matches `pattern`, or what it was after 10 s.
    std::string WaitForText(const std::string& css, const std::string& pattern) {
        std::string text;
        // 100 tries 100 ms apart make the 10 s. regex_search matches anywhere in the text unless
        // the pattern anchors itself with ^ or $.
        for (int i = 0; i < 100; ++i) {
            text = Text(css);
            if (std::regex_search(text, std::regex(pattern))) break;
            std::this_thread::sleep_for(100ms);
        }
        return text;
    }
    // The screenshot arrives as base64 and is decoded with libsodium. The buffer sized to the
    // base64 length is always big enough, and `size` receives the decoded length. A PNG's first
    // byte is followed by the letters "PNG". The file is written only when the variable is set,
    // but the checks always run.
    void Screenshot(const std::string& name) {
        const char* folder = std::getenv("INTERLUDE_CONSOLE_SCREENSHOTS");
        const json picture = Session("GET", "/screenshot");
        // An ASSERT here returns from Screenshot only, not from the whole test.
        ASSERT_TRUE(picture.is_string());
        const std::string base64 = picture.get<std::string>();
        std::string png(base64.size(), '\0');
        size_t size = 0;
        ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(png.data()), png.size(),
                                    base64.data(), base64.size(), nullptr, &size, nullptr,
                                    sodium_base64_VARIANT_ORIGINAL),
                  0);
        png.resize(size);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        if (folder) std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << png;
    }

private:
    ChildProcess driver_;
    uint16_t port_ = 0;
    std::unique_ptr<httplib::Client> client_;
    std::string session_;
};

// Starts the in-process console and a browser before each test. `page` is the console's root
// address on the port it was given.
class ConsolePage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(console.Start());
        ASSERT_TRUE(browser.Start(profile.path())) << "no chromium and chromedriver?";
        page = "http://127.0.0.1:" + std::to_string(console.port) + "/";
    }
    ConsoleUnderTest console;
    TemporaryFolder profile{"console-browser"};
    Browser browser;
    std::string page;
};

// Seconds from midnight of "HH:MM:SS" in `text`; -1 without one.
int SecondOfDay(const std::string& text) {
    // Takes the first HH:MM:SS in the text, e.g. "21:30:00" gives 21*3600 + 30*60 = 77400.
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("(\\d\\d):(\\d\\d):(\\d\\d)"))) return -1;
    return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
}

// Runs against the show itself. `said` carries what went wrong if the crew cannot start. The token
// travels in the URL fragment, and 390×844 is the phone size.
TEST(ConsolePageOnTheShow, MovesTheShowsEndAndSetsItsMessage) {
    ShowWithConsole crew;
    std::string said;
    ASSERT_TRUE(crew.Start(&said)) << said;
    TemporaryFolder profile{"console-browser"};
    Browser browser;
    ASSERT_TRUE(browser.Start(profile.path())) << "no chromium and chromedriver?";
    browser.Resize(390, 844);
    browser.Open("http://" + crew.where() + "/#token=" + crew.token());
    EXPECT_EQ(browser.WaitForText("#link", "^live$"), "live");
    EXPECT_EQ(browser.WaitForText("#state", "playing"), "playing");
    const nlohmann::json before = crew.Status();
    ASSERT_TRUE(before.is_object());
    EXPECT_EQ(browser.WaitForText("#end", before["break_end"].get<std::string>()),
              "ends at " + before["break_end"].get<std::string>());

    browser.Click("#add");
    EXPECT_NE(browser.WaitForText("#answer", "^\\+1 min: ").find("+1 min: "), std::string::npos)
        << browser.Text("#answer");
    const nlohmann::json after = crew.Status();
    ASSERT_TRUE(after.is_object());
    // Adding 86400 before the modulo keeps the difference right across midnight: 23:59:30 (86370)
    // to 00:00:30 (30) gives (30 − 86370 + 86400) % 86400 = 60.
    EXPECT_EQ((SecondOfDay(after["break_end"]) - SecondOfDay(before["break_end"]) + 86400) % 86400,
              60)
        << before << after;
    EXPECT_EQ(browser.WaitForText("#end", after["break_end"].get<std::string>()),
              "ends at " + after["break_end"].get<std::string>());

    // UTF-8 with two two-byte letters. The literal is split so the \x9F escape stops before "e",
    // which is a hex digit. "Grüße aus der Regie!" is 20 characters but 22 bytes, and the expected
    // answer counts characters.
    browser.Type("#message",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e aus der Regie!");
    browser.Click("#message-send");
    EXPECT_EQ(browser.WaitForText("#answer", "^message: the"),
              "message: the scroller says it now, 20 characters");
    browser.Screenshot("console-show-phone.png");
    browser.Resize(1366, 768);
    // Gives the page time to lay out at the new size before the second picture.
    std::this_thread::sleep_for(300ms);
    browser.Screenshot("console-show-laptop.png");
    // The show logs a received message on stderr together with the address it came from.
    EXPECT_NE(crew.show().Stderr().find("message (the console, from 127.0.0.1): the scroller"),
              std::string::npos)
        << crew.show().Stderr();
    EXPECT_TRUE(crew.show().Running());
    crew.show().Kill();
}

TEST_F(ConsolePage, FollowsTheShowAndSendsSignedCommands) {
    browser.Resize(390, 844);
    browser.Open(page + "#token=" + kTestToken);
    EXPECT_EQ(browser.WaitForText("#link", "^live$"), "live");
    EXPECT_TRUE(std::regex_match(browser.WaitForText("#clock", "^\\d\\d:\\d\\d$"),
                                 std::regex("\\d\\d:\\d\\d")));
    // These are the fixed values the fixture's show publishes: break end 21:30:00, pass 1 of 2.
    EXPECT_EQ(browser.Text("#end"), "ends at 21:30:00");
    EXPECT_EQ(browser.Text("#pass"), "1 of 2");
    // The token leaves the address bar at once.
    EXPECT_EQ(browser.Url().find("token"), std::string::npos) << browser.Url();

    browser.Click("#add");
    EXPECT_NE(browser.WaitForText("#answer", "later").find("+1 min: the break ends 1:00 later"),
              std::string::npos);
    EXPECT_EQ(console.show->Received(), std::vector<std::string>{"add 1:00"});

    // One that can shorten the break asks first.
    browser.Click("#subtract");
    // The first click only arms the button, and the label uses a Unicode minus sign. Nothing is
    // sent yet, as the count still at one shows.
    EXPECT_EQ(browser.Text("#subtract"), "sure? −1 min");
    EXPECT_EQ(console.show->Received().size(), 1u);
    browser.Click("#subtract");
    browser.WaitForText("#answer", "-1:00 later");
    EXPECT_EQ(console.show->Received(), (std::vector<std::string>{"add 1:00", "add -1:00"}));
    // A refusal is shown as one.
    browser.Click("#end-now");
    browser.Click("#end-now");
    EXPECT_NE(browser.WaitForText("#answer", "refused").find("refused: the stand-in"),
              std::string::npos);
    browser.Screenshot("console-phone.png");
    browser.Resize(1366, 768);
    std::this_thread::sleep_for(300ms);
    browser.Screenshot("console-laptop.png");

    // A show that stops answering is seen to.
    console.show->SetFrozen(true);
    EXPECT_NE(browser.WaitForText("#link", "not answering").find("the show is not answering"),
              std::string::npos);
    browser.Screenshot("console-laptop-lost.png");
}

// A token with the wrong signature is turned away before it reaches the show, which is why
// Received stays empty.
TEST_F(ConsolePage, AWrongTokenIsRefusedClearly) {
    browser.Resize(390, 844);
    browser.Open(page + "#token=not-the-crews-token-0123456789");
    EXPECT_EQ(browser.WaitForText("#refusal-title", "refuses"),
              "The show refuses this page's token");
    EXPECT_NE(browser.Text("#refusal-text").find("wrong signature"), std::string::npos);
    browser.Screenshot("console-phone-refused.png");
    EXPECT_TRUE(console.show->Received().empty());
}

}  // namespace
