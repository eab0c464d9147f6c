// The web page that plays the recording, opened from the file system in
// headless Chromium. A node script (web/test/read-page.mjs) drives the page
// to moments of the show and reads the terminal's cells, colours and cursor
// back out of it; what it read must be the model's picture cell for cell.
// A screen reader finds the picture by its name (Chromium's accessibility
// tree), and a web server is asked for nothing it lacks.
// On a clock of the script's own, the page's whole timeline is read without
// waiting: every event of the committed recording must be written at its
// time, on the first play and on a replay. The keyboard reaches every
// control, and a phone held upright is asked to be turned. A page that
// cannot play must say why, in words.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "show/ShowPace.h"
#include "testkit/AsciicastFile.h"
#include "testkit/CaseName.h"
#include "testkit/JsonValue.h"
#include "testkit/PictureDifferences.h"
#include "testkit/RedirectedRun.h"
#include "testkit/ShowEnding.h"
#include "testkit/TemporaryDirectory.h"
#include "tools/recorder/ShowRecording.h"

namespace tmorph::testkit {
namespace {

namespace fs = std::filesystem;
using std::chrono::duration;

constexpr const char* nodeProgram = TMORPH_NODE_PATH;
constexpr const char* pageReader = TMORPH_PAGE_READER;
constexpr const char* chromiumProgram = TMORPH_CHROMIUM_PATH;
constexpr const char* builtPage = TMORPH_PAGE_DIR;
constexpr auto readerTimeout = std::chrono::seconds(120);
constexpr const char* committedRecording = TMORPH_DOCS_DIR "/tmorph.cast";

const ShowRecording& recording() {
    static const ShowRecording made = ShowRecording::make();
    return made;
}

double secondsOf(Pace::Duration time) { return duration<double>(time).count(); }

// Halfway through the first pause, and well after the end.
double firstPauseMoment() {
    const RecordingPace::PauseStart& pause = recording().pauses.front();
    return secondsOf(pause.time) + secondsOf(pause.count * showPace::pauseIteration) / 2;
}

double afterTheEnd() { return secondsOf(recording().outputs.back().time) + 1; }

// The output events of the committed recording, which the page plays.
const std::vector<AsciicastFile::Event>& recordedEvents() {
    static const std::vector<AsciicastFile::Event> events = [] {
        std::ifstream in(committedRecording, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::vector<AsciicastFile::Event> outputs;
        for (AsciicastFile::Event& event : AsciicastFile::parse(text).events) {
            if (event.code == "o") outputs.push_back(std::move(event));
        }
        return outputs;
    }();
    return events;
}

double millisecondsOf(std::chrono::microseconds time) {
    return duration<double, std::milli>(time).count();
}

// The moment of the last event, exactly as the recording gives it, and a
// microsecond before it.
double exactlyTheEnd() { return secondsOf(recordedEvents().back().time); }
double justBeforeTheEnd() {
    return secondsOf(recordedEvents().back().time - std::chrono::microseconds(1));
}

// How a play's writes (each {at: milliseconds from the play's start, data})
// differ from the recording: every event's bytes must be written, in order
// and whole, at the event's own time. Rounding of the page's arithmetic is
// allowed a microsecond.
std::string timelineFaults(const JsonValue& writes) {
    constexpr double allowance = 0.001;  // milliseconds
    const std::vector<AsciicastFile::Event>& events = recordedEvents();
    std::size_t next = 0;
    for (const JsonValue& write : writes.items()) {
        const std::string& data = write["data"].string();
        const double at = write["at"].number();
        const std::size_t first = next;
        std::string expected;
        while (expected.size() < data.size() && next < events.size()) {
            expected += events[next++].data;
        }
        if (expected != data) {
            return "the write at " + std::to_string(at) + " ms is not events " +
                   std::to_string(first + 1) + " on of the recording";
        }
        for (std::size_t i = first; i < next; ++i) {
            const double due = millisecondsOf(events[i].time);
            if (std::abs(at - due) > allowance) {
                return "event " + std::to_string(i + 1) + ", due at " + std::to_string(due) +
                       " ms, is written at " + std::to_string(at) + " ms";
            }
        }
    }
    if (next != events.size()) {
        return "events " + std::to_string(next + 1) + " to " + std::to_string(events.size()) +
               " are never written";
    }
    return "";
}

std::string rgbOf(const JsonValue& pixel) {
    return std::to_string(static_cast<int>(pixel[0].number())) + "," +
           std::to_string(static_cast<int>(pixel[1].number())) + "," +
           std::to_string(static_cast<int>(pixel[2].number()));
}

// What the reader made of the page, or why it could not read it.
struct PageReport {
    std::optional<JsonValue> report;
    std::string failure;
};

PageReport reportFrom(const std::string& text) {
    try {
        return {JsonValue::parse(text), ""};
    } catch (const std::runtime_error& error) {
        return {std::nullopt, std::string("the page reader's report: ") + error.what()};
    }
}

// The reader's report as text, or nothing with why in failure.
std::optional<std::string> readerOutput(const fs::path& page, const std::vector<double>& moments,
                                        std::string& failure) {
    std::vector<std::string> arguments = {pageReader, page.string()};
    for (double moment : moments) arguments.push_back(std::to_string(moment));
    TemporaryDirectory home;
    ProgramLaunch launch = ProgramLaunch::of(nodeProgram, arguments);
    launch.extraEnvironment = {"HOME=" + home.path().string(),
                               std::string("TMORPH_CHROMIUM=") + chromiumProgram};
    const RedirectedRun run = RedirectedRun::of(launch, readerTimeout);
    if (run.status != WaitStatus::exited(0)) {
        failure = "the page reader ended with " + run.status.describe() + ": " + run.errors;
        return std::nullopt;
    }
    return run.output;
}

PageReport readPage(const fs::path& page, const std::vector<double>& moments) {
    std::string failure;
    const std::optional<std::string> output = readerOutput(page, moments, failure);
    if (!output) return {std::nullopt, failure};
    return reportFrom(*output);
}

ScreenPicture::Colour colourOf(const JsonValue& value) {
    const auto code = static_cast<long>(value.number());
    if (code < 0) return ScreenPicture::Colour::terminalDefault();
    if (code >= 0x1000000) return ScreenPicture::Colour::direct(code - 0x1000000);
    return ScreenPicture::Colour::palette(static_cast<int>(code));
}

// The terminal's buffer as the page holds it, with the cursor as the page
// draws it: a hidden cursor is no cursor element at all.
ScreenPicture bufferPicture(const JsonValue& shown) {
    ScreenPicture picture(ShowRecording::rows, ShowRecording::columns);
    const JsonValue& characters = shown["characters"];
    if (characters.items().size() != ShowRecording::rows) {
        throw std::runtime_error("the page's terminal has " +
                                 std::to_string(characters.items().size()) + " rows");
    }
    for (int row = 1; row <= ShowRecording::rows; ++row) {
        const auto y = static_cast<std::size_t>(row - 1);
        if (characters[y].items().size() != ShowRecording::columns) {
            throw std::runtime_error("row " + std::to_string(row) + " of the page's terminal has " +
                                     std::to_string(characters[y].items().size()) + " columns");
        }
        for (int column = 1; column <= ShowRecording::columns; ++column) {
            const auto x = static_cast<std::size_t>(column - 1);
            ScreenPicture::Cell& cell = picture.cell(row, column);
            cell.character = static_cast<char32_t>(characters[y][x].number());
            cell.foreground = colourOf(shown["foreground"][y][x]);
            cell.background = colourOf(shown["background"][y][x]);
        }
    }
    const JsonValue& cursor = shown["cursor"];
    picture.cursorRow = static_cast<int>(cursor["row"].number());
    picture.cursorColumn = static_cast<int>(cursor["column"].number());
    picture.cursorVisible = cursor["visible"].boolean();
    return picture;
}

// xterm.js, like xterm, erases with the background colour alone and leaves
// the erased cells' foreground at the default; a blank shows no foreground,
// so neither side's counts there.
ScreenPicture withoutInkOfBlanks(ScreenPicture picture) {
    for (int row = 1; row <= picture.rows(); ++row) {
        for (int column = 1; column <= picture.columns(); ++column) {
            ScreenPicture::Cell& cell = picture.cell(row, column);
            if (cell.character == U' ') cell.foreground = ScreenPicture::Colour::terminalDefault();
        }
    }
    return picture;
}

std::string differencesFromModel(const ScreenPicture& model, const JsonValue& shown) {
    return PictureDifferences::between(withoutInkOfBlanks(model),
                                       withoutInkOfBlanks(bufferPicture(shown)));
}

// A row of blanks in the terminal's own colours, which the page draws as
// few blanks as it likes, none included.
bool blankInDefaultColours(const ScreenPicture& picture, int row) {
    for (int column = 1; column <= picture.columns(); ++column) {
        if (picture.cell(row, column) != ScreenPicture::Cell{}) return false;
    }
    return true;
}

// The rows as the page draws them must read as the buffer's.
std::string drawnRowDifferences(const JsonValue& shown, const ScreenPicture& expected) {
    const std::vector<JsonValue>& drawn = shown["drawnRows"].items();
    if (drawn.size() != static_cast<std::size_t>(expected.rows())) {
        return "the page draws " + std::to_string(drawn.size()) + " rows";
    }
    std::string faults;
    for (int row = 1; row <= expected.rows(); ++row) {
        const std::string& text = drawn[static_cast<std::size_t>(row - 1)].string();
        if (blankInDefaultColours(expected, row) &&
            text.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        if (text != expected.rowText(row)) {
            faults += "row " + std::to_string(row) + " is drawn as \"" + text + "\", expected \"" +
                      expected.rowText(row) + "\"\n";
        }
    }
    return faults;
}

// The built page, driven to the first pause, to the end and past it.
fs::path builtIndex() { return fs::path(builtPage) / "index.html"; }
std::vector<double> momentsRead() {
    return {firstPauseMoment(), exactlyTheEnd(), justBeforeTheEnd(), afterTheEnd()};
}

// Under ctest one reading of the page serves all of its tests: the suite's
// set-up test (WebPageReport.ReadsThePageIntoAFile) leaves the report in the
// file that TMORPH_WEB_PAGE_REPORT names. Run by hand, a test reads the page
// itself.
constexpr const char* reportFileVariable = "TMORPH_WEB_PAGE_REPORT";

PageReport sharedReport() {
    const char* file = std::getenv(reportFileVariable);
    if (file == nullptr) return readPage(builtIndex(), momentsRead());
    std::ifstream in(file, std::ios::binary);
    if (!in) return {std::nullopt, std::string("the page's report ") + file + " is missing"};
    return reportFrom(std::string{std::istreambuf_iterator<char>(in), {}});
}

TEST(WebPageReport, ReadsThePageIntoAFile) {
    const char* file = std::getenv(reportFileVariable);
    if (file == nullptr) GTEST_SKIP() << reportFileVariable << " names no file";
    fs::remove(file);
    std::string failure;
    const std::optional<std::string> output = readerOutput(builtIndex(), momentsRead(), failure);
    ASSERT_TRUE(output.has_value()) << failure;
    const PageReport report = reportFrom(*output);
    ASSERT_TRUE(report.report.has_value()) << report.failure;
    const fs::path partial = std::string(file) + ".partial";
    std::ofstream(partial, std::ios::binary | std::ios::trunc) << *output;
    fs::rename(partial, file);
}

class WebPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { page_ = sharedReport(); }
    static void TearDownTestSuite() { page_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(page_.has_value() && page_->report.has_value()) << page_->failure;
        ASSERT_FALSE(report()["message"].kind() == JsonValue::Kind::string)
            << "the page says: " << report()["message"].string();
        ASSERT_EQ(report()["pictures"].items().size(), 4u);
    }

    static const JsonValue& report() { return *page_->report; }
    static const JsonValue& atFirstPause() { return report()["pictures"][0]; }
    static const JsonValue& atExactlyTheEnd() { return report()["pictures"][1]; }
    static const JsonValue& justBeforeIt() { return report()["pictures"][2]; }
    // The last moment read, so that the page stands at its end afterwards.
    static const JsonValue& atTheEnd() { return report()["pictures"][3]; }

    // GoogleTest shares a suite's set-up only through static members.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): see above
    static inline std::optional<PageReport> page_;
};

// The first picture is the show's start, not all of it at once.
TEST_F(WebPage, PlaysByItselfFromTheMomentItOpens) {
    EXPECT_TRUE(report()["scriptErrors"].items().empty());
    EXPECT_EQ(report()["openingFirstRow"].string().substr(0, 19), "ZARQUE MECHANICALS ");
    EXPECT_FALSE(report()["openingPlayAgainShown"].boolean());
    ASSERT_TRUE(report()["firstPictureMilliseconds"].isNumber());
    RecordProperty("first_picture_ms",
                   std::to_string(report()["firstPictureMilliseconds"].number()));
    EXPECT_TRUE(report()["playsOnByItself"].boolean())
        << "on the browser's clock the picture never changes after the first one";
}

// Every wait as long as the recording says: not shortened, not lengthened,
// nothing written early or in pieces.
TEST_F(WebPage, WritesEveryEventOfTheRecordingAtItsTime) {
    const JsonValue& first = report()["timeline"]["first"];
    EXPECT_FALSE(first["stuck"].boolean()) << "the page keeps waking without getting on";
    EXPECT_EQ(timelineFaults(first["writes"]), "");
    ASSERT_TRUE(first["againShownAt"].isNumber()) << "\"Play again\" never shows";
    EXPECT_NEAR(first["againShownAt"].number(), millisecondsOf(recordedEvents().back().time), 0.001)
        << "\"Play again\" shows before the end or after it";
}

// A replay takes as long as the show, from the moment "Play again" is
// pressed, not from the moment the page opened.
TEST_F(WebPage, PlaysTheWholeRecordingAgainAtItsTimesAfterPlayAgain) {
    const JsonValue& replay = report()["timeline"]["replay"];
    EXPECT_FALSE(replay["stuck"].boolean()) << "the page keeps waking without getting on";
    EXPECT_EQ(timelineFaults(replay["writes"]), "");
    ASSERT_TRUE(replay["againShownAt"].isNumber()) << "\"Play again\" never shows again";
    EXPECT_NEAR(replay["againShownAt"].number(), millisecondsOf(recordedEvents().back().time),
                0.001);
}

// An event due at the very moment of a picture belongs to it: the last
// events come at exactly the recording's end, and with them the end's picture
// and "Play again"; a microsecond before, neither.
TEST_F(WebPage, ShowsAnEventDueExactlyAtThePicturesMoment) {
    const ScreenPicture expected = ShowEnding::withRowsBelowInDefaultColours(recording().end);
    EXPECT_EQ(differencesFromModel(expected, atExactlyTheEnd()), "");
    EXPECT_TRUE(atExactlyTheEnd()["playAgainShown"].boolean());
    EXPECT_NE(differencesFromModel(expected, justBeforeIt()), "")
        << "the end is shown a microsecond early";
    EXPECT_FALSE(justBeforeIt()["playAgainShown"].boolean());
}

// Row 25 is blank at the end, in the terminal's own background: black, as
// the picture's own black around it.
TEST_F(WebPage, DrawsTheDefaultBackgroundBlack) {
    const JsonValue& row25 = atTheEnd()["pixels"]["row25"];
    ASSERT_EQ(row25.items().size(), 80u);
    for (std::size_t column = 0; column < row25.items().size(); ++column) {
        EXPECT_EQ(rgbOf(row25[column]), "0,0,0") << "row 25, column " << column + 1;
    }
}

// The PC's cursor: a line along the bottom of its cell, blinking.
TEST_F(WebPage, DrawsTheCursorAsABlinkingUnderline) {
    const JsonValue& pixels = atTheEnd()["pixels"];
    const JsonValue& cell = pixels["cursorCell"];
    EXPECT_EQ(rgbOf(cell["centre"]), "0,0,0") << "the cursor fills its cell";
    EXPECT_EQ(rgbOf(cell["topBrightest"]), "0,0,0") << "the cursor reaches the top of its cell";
    const JsonValue& bottom = cell["bottomBrightest"];
    EXPECT_GE(bottom[0].number(), 64) << "no line along the bottom: " << rgbOf(bottom);
    EXPECT_TRUE(bottom[0].number() == bottom[1].number() &&
                bottom[1].number() == bottom[2].number())
        << "the line is not grey: " << rgbOf(bottom);
    EXPECT_NE(pixels["cursorAnimation"].string(), "none") << "the cursor does not blink";
}

// F switches full screen on and off with the focus on the picture (where a
// click puts it) and on a control alike, and so does a capital F.
TEST_F(WebPage, FKeyTogglesFullScreenWhereverTheFocusIs) {
    const JsonValue& keys = report()["keyboardAtTheStart"];
    EXPECT_TRUE(keys["fOnTerminal"].boolean()) << "F after a click on the picture";
    EXPECT_FALSE(keys["fAgainOnTerminal"].boolean()) << "F again after a click on the picture";
    EXPECT_TRUE(keys["fOnLink"].boolean()) << "F on the link";
    EXPECT_FALSE(keys["fAgainOnLink"].boolean()) << "F again on the link";
    EXPECT_TRUE(keys["capitalFOnLink"].boolean()) << "Shift-F on the link";
    EXPECT_FALSE(keys["capitalFAgainOnLink"].boolean()) << "Shift-F again on the link";
}

// The terminal takes no input, so it holds no focus: not at the start, not
// after a click on it.
TEST_F(WebPage, TerminalNeverKeepsTheFocus) {
    EXPECT_EQ(report()["keyboardAtTheStart"]["atTheStart"].string(), "body");
    EXPECT_EQ(report()["keyboardAtTheStart"]["afterClickOnTerminal"].string(), "body");
    EXPECT_EQ(report()["keyboardAtTheEnd"]["afterClickOnTerminal"].string(), "body");
}

// The first node of Chromium's accessibility tree, depth first, with the
// role, or nothing.
const JsonValue* nodeWithRole(const JsonValue& node, const std::string& role) {
    if (node["role"].string() == role) return &node;
    if (!node.has("children")) return nullptr;
    for (const JsonValue& child : node["children"].items()) {
        if (const JsonValue* found = nodeWithRole(child, role)) return found;
    }
    return nullptr;
}

// The names of a node's children, each after its role.
std::vector<std::string> childrenOf(const JsonValue& node) {
    std::vector<std::string> children;
    if (!node.has("children")) return children;
    for (const JsonValue& child : node["children"].items()) {
        children.push_back(child["role"].string() + " " + child["name"].string());
    }
    return children;
}

// What a screen reader must be told the picture is: what the show does.
void expectThePicturesName(const std::string& name) {
    for (const char* words : {"80 by 25 text screen", "strange characters", "486-66"}) {
        EXPECT_NE(name.find(words), std::string::npos) << name;
    }
}

// The page's main region holds the show, to a screen reader an image named
// by what it shows: not an empty region, nor the terminal's rows of
// characters flickering by.
TEST_F(WebPage, ScreenReaderFindsThePictureInTheMainRegionByItsName) {
    const JsonValue* main = nodeWithRole(report()["accessibility"], "main");
    ASSERT_NE(main, nullptr) << "no main region";
    ASSERT_TRUE(main->has("children")) << "the main region is empty to a screen reader";
    ASSERT_EQ((*main)["children"].items().size(), 1u) << testing::PrintToString(childrenOf(*main));
    const JsonValue& picture = (*main)["children"][0];
    EXPECT_EQ(picture["role"].string(), "image");
    expectThePicturesName(picture["name"].string());
    EXPECT_FALSE(picture.has("children")) << "the terminal's cells reach the screen reader";
}

TEST_F(WebPage, ScreenReaderFindsTheControlsByTheirNames) {
    const JsonValue* controls = nodeWithRole(report()["accessibility"], "navigation");
    ASSERT_NE(controls, nullptr) << "no region of controls";
    EXPECT_EQ((*controls)["name"].string(), "Show controls");
    // While the show plays, "Play again" is hidden from everyone.
    EXPECT_EQ(childrenOf(*controls),
              (std::vector<std::string>{"button Full screen", "link The recording (asciicast)"}));
}

// "Play again" goes as the show starts over: Enter or Space on it hands the
// focus to the picture, which a screen reader names, rather than dropping it
// to the page's body; Tab goes on from there to the controls.
TEST_F(WebPage, PlayAgainHandsTheFocusToThePicture) {
    for (const char* key : {"focusAfterEnter", "focusAfterSpace"}) {
        SCOPED_TRACE(key);
        const JsonValue& focus = report()["timeline"][key];
        EXPECT_EQ(focus["control"].string(), "screen");
        ASSERT_EQ(focus["node"].kind(), JsonValue::Kind::object) << "nothing has the focus";
        EXPECT_EQ(focus["node"]["role"].string(), "image");
        expectThePicturesName(focus["node"]["name"].string());
    }
    EXPECT_EQ(report()["timeline"]["focusAfterEnter"]["afterTab"].string(), "full");
}

// From a web server that serves the page's folder as it is, the page asks
// for nothing that is not there (its icon is part of the page, so no
// /favicon.ico) and for nothing from elsewhere.
TEST_F(WebPage, FromAWebServerAsksOnlyForWhatItsFolderHolds) {
    const JsonValue& served = report()["served"];
    const std::string origin = served["origin"].string() + "/";
    for (const JsonValue& failure : served["failures"].items()) {
        ADD_FAILURE() << "failed: " << failure.string();
    }
    for (const JsonValue& response : served["responses"].items()) {
        const std::string& url = response["url"].string();
        if (url.starts_with("data:")) continue;
        EXPECT_TRUE(url.starts_with(origin)) << "asked elsewhere: " << url;
        EXPECT_EQ(response["status"].number(), 200) << url;
    }
    ASSERT_EQ(served["icon"].kind(), JsonValue::Kind::object)
        << "no icon: the browser asks the server for /favicon.ico";
    EXPECT_TRUE(served["icon"]["href"].string().starts_with("data:image/"))
        << served["icon"]["href"].string();
    EXPECT_TRUE(served["icon"]["decodes"].boolean()) << "the icon is no image";
}

std::vector<std::string> focusPathOf(const JsonValue& path) {
    std::vector<std::string> ids;
    for (const JsonValue& id : path.items()) ids.push_back(id.string());
    return ids;
}

// From a click on the picture: Tab, Tab, Shift-Tab, Tab while it plays;
// Tab three times and Shift-Tab twice at the end, where "Play again" is.
TEST_F(WebPage, TabAndShiftTabReachEveryControl) {
    EXPECT_EQ(focusPathOf(report()["keyboardAtTheStart"]["tabs"]),
              (std::vector<std::string>{"full", "download", "full", "download"}));
    EXPECT_EQ(focusPathOf(report()["keyboardAtTheEnd"]["tabs"]),
              (std::vector<std::string>{"again", "full", "download", "full", "again"}));
}

TEST_F(WebPage, EnterAndSpaceActOnEveryControl) {
    const JsonValue& keys = report()["keyboardAtTheStart"];
    EXPECT_TRUE(keys["enterOnFullScreen"].boolean()) << "Enter on \"Full screen\"";
    EXPECT_FALSE(keys["spaceOnFullScreen"].boolean()) << "Space on \"Leave full screen\"";
    EXPECT_EQ(keys["linkFollowed"].number(), 2) << "Enter and Space on the link";
    // Enter on "Play again" made the replay; Space starts yet another.
    EXPECT_FALSE(report()["timeline"]["replay"]["writes"].items().empty());
    const JsonValue& afterSpace = report()["timeline"]["afterSpace"];
    ASSERT_TRUE(afterSpace["firstWrite"].kind() == JsonValue::Kind::object)
        << "Space on \"Play again\" plays nothing";
    EXPECT_EQ(afterSpace["firstWrite"]["at"].number(), 0);
    EXPECT_EQ(afterSpace["firstWrite"]["data"].string(), recordedEvents().front().data);
    EXPECT_FALSE(afterSpace["playAgainShown"].boolean());
}

// Held upright, a phone's 80 columns are too narrow to read: the page asks
// in legible words for it to be turned; turned, the rows are legible and the
// request is gone.
TEST_F(WebPage, AsksForAnUprightPhoneToBeTurnedSideways) {
    const JsonValue& upright = report()["phone"][0];
    EXPECT_TRUE(upright["turnShown"].boolean());
    EXPECT_NE(upright["turnText"].string().find("sideways"), std::string::npos)
        << upright["turnText"].string();
    EXPECT_GE(upright["turnFontSize"].number(), 14);
    const JsonValue& sideways = report()["phone"][1];
    EXPECT_FALSE(sideways["turnShown"].boolean());
    EXPECT_GE(sideways["rowHeight"].number(), 12) << "the rows are too low to read";
}

TEST_F(WebPage, LeavesPinchZoomAlone) {
    for (const JsonValue& phone : report()["phone"].items()) {
        const std::string& viewport = phone["viewport"].string();
        for (const char* blocking : {"user-scalable=no", "user-scalable=0", "maximum-scale"}) {
            EXPECT_EQ(viewport.find(blocking), std::string::npos) << viewport;
        }
        for (const JsonValue& touchAction : phone["touchActions"].items()) {
            const std::string& value = touchAction.string();
            EXPECT_TRUE(value == "auto" || value == "manipulation" ||
                        value.find("pinch-zoom") != std::string::npos)
                << "touch-action " << value;
        }
    }
}

TEST_F(WebPage, ShowsTheModelsPictureAtTheFirstPauseInLightGreyOnBlack) {
    const ScreenPicture& expected = recording().pauses.front().picture;
    EXPECT_EQ(differencesFromModel(expected, atFirstPause()), "");
    EXPECT_EQ(drawnRowDifferences(atFirstPause(), expected), "");
    const JsonValue& colours = atFirstPause()["firstCellColours"];
    EXPECT_EQ(colours["color"].string(), "rgb(170, 170, 170)");
    EXPECT_EQ(colours["background"].string(), "rgb(0, 0, 0)");
    EXPECT_FALSE(atFirstPause()["playAgainShown"].boolean());
}

TEST_F(WebPage, EndsOnTheModelsLastPictureWithTheCursorVisibleAtRow24) {
    const ScreenPicture shown = bufferPicture(atTheEnd());
    // The end leaves the rows below the text in the terminal's own colours.
    const ScreenPicture expected = ShowEnding::withRowsBelowInDefaultColours(recording().end);
    EXPECT_EQ(differencesFromModel(expected, atTheEnd()), "");
    EXPECT_EQ(ShowEnding::faultsIn(shown), "");
    EXPECT_EQ(atTheEnd()["cursor"]["drawnRow"].number(), 24) << "the cursor is drawn elsewhere";
    EXPECT_EQ(drawnRowDifferences(atTheEnd(), expected), "");
}

TEST_F(WebPage, OffersToPlayAgainAtTheEndAndThenStartsOver) {
    EXPECT_TRUE(atTheEnd()["playAgainShown"].boolean());
    ASSERT_TRUE(report().has("afterPlayAgain"));
    const JsonValue& again = report()["afterPlayAgain"];
    EXPECT_EQ(again["firstRow"].string().substr(0, 19), "ZARQUE MECHANICALS ");
    EXPECT_FALSE(again["playAgainShown"].boolean());
}

// The 80 by 25 cells as large as the window allows: touching two opposite
// sides of the room below the controls, centred between the other two.
TEST_F(WebPage, FillsTheWindowAtAnySize) {
    constexpr double slack = 1.5;  // pixels of rounding
    for (const JsonValue& placement : report()["placements"].items()) {
        const JsonValue& screen = placement["screen"];
        const JsonValue& stage = placement["stage"];
        const double left = screen["left"].number() - stage["left"].number();
        const double top = screen["top"].number() - stage["top"].number();
        const double right = stage["width"].number() - left - screen["width"].number();
        const double bottom = stage["height"].number() - top - screen["height"].number();
        SCOPED_TRACE("window " + std::to_string(placement["window"]["width"].number()) + " by " +
                     std::to_string(placement["window"]["height"].number()));
        EXPECT_GE(std::min({left, top, right, bottom}), -slack) << "the screen sticks out";
        const bool fillsWidth = left <= slack && right <= slack;
        const bool fillsHeight = top <= slack && bottom <= slack;
        EXPECT_TRUE(fillsWidth || fillsHeight) << "margins left " << left << ", top " << top
                                               << ", right " << right << ", bottom " << bottom;
        EXPECT_NEAR(left, right, slack);
        EXPECT_NEAR(top, bottom, slack);
    }
}

TEST_F(WebPage, GoesFullScreenAtTheButtonAndBackAtTheFKey) {
    ASSERT_TRUE(report().has("fullScreen"));
    const JsonValue& fullScreen = report()["fullScreen"];
    EXPECT_FALSE(fullScreen["before"]["fullScreen"].boolean());
    EXPECT_EQ(fullScreen["before"]["button"].string(), "Full screen");
    EXPECT_TRUE(fullScreen["inside"]["fullScreen"].boolean());
    EXPECT_EQ(fullScreen["inside"]["button"].string(), "Leave full screen");
    EXPECT_FALSE(fullScreen["after"]["fullScreen"].boolean());
    EXPECT_EQ(fullScreen["after"]["button"].string(), "Full screen");
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whoever copies the page folder copies the licences of what it holds: the
// page's own and xterm.js's, both the MIT licence.
TEST(BuiltPage, CarriesTheLicenceOfEachPartBesideIt) {
    const fs::path page(builtPage);
    const std::string own = contentOf(page / "LICENSE");
    EXPECT_EQ(own, contentOf(fs::path(TMORPH_SOURCE_DIR) / "LICENSE"));
    EXPECT_NE(own.find("the tmorph authors"), std::string::npos);
    const std::string xterm = contentOf(page / "xterm.LICENSE");
    EXPECT_NE(xterm.find("Permission is hereby granted, free of charge"), std::string::npos)
        << "xterm.LICENSE: " << xterm.substr(0, 200);
}

// A copy of the built page with one of its files missing or replaced.
struct BrokenPageCase {
    const char* name;
    const char* file;
    std::optional<std::string> content;  // nothing: the file is missing
    const char* saying;

    friend std::ostream& operator<<(std::ostream& out, const BrokenPageCase& c) {
        return out << c.name;
    }
};

class BrokenPage : public ::testing::TestWithParam<BrokenPageCase> {};

TEST_P(BrokenPage, SaysInWordsWhyItCannotPlay) {
    const BrokenPageCase& c = GetParam();
    TemporaryDirectory copy;
    fs::copy(builtPage, copy.path(), fs::copy_options::recursive);
    if (c.content) {
        std::ofstream(copy.file(c.file), std::ios::trunc) << *c.content;
    } else {
        fs::remove(copy.file(c.file));
    }
    const PageReport page = readPage(copy.file("index.html"), {});
    ASSERT_TRUE(page.report.has_value()) << page.failure;
    const JsonValue& message = (*page.report)["message"];
    ASSERT_TRUE(message.isString()) << "the page says nothing";
    EXPECT_NE(message.string().find("The show cannot be played: "), std::string::npos)
        << message.string();
    EXPECT_NE(message.string().find(c.saying), std::string::npos) << message.string();
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenPage,
    ::testing::Values(
        BrokenPageCase{"RecordingMissing", "recording.js", std::nullopt,
                       "its recording (recording.js, beside this page) could not be loaded"},
        BrokenPageCase{"RecordingNotACast", "recording.js",
                       "window.tmorphRecording = \"<html>not found</html>\\n\";",
                       "its recording is damaged (its first line is no asciicast header)"},
        BrokenPageCase{"RecordingCutShort", "recording.js",
                       "window.tmorphRecording = \"{\\\"version\\\": 2, \\\"width\\\": 80, "
                       "\\\"height\\\": 25}\\n[0.5, \\\"o\\\", \\\"abc\";",
                       "its recording is damaged (line 2 is not JSON)"},
        BrokenPageCase{"RecordingOfAnotherSize", "recording.js",
                       "window.tmorphRecording = \"{\\\"version\\\": 2, \\\"width\\\": 132, "
                       "\\\"height\\\": 43}\\n[0.5, \\\"o\\\", \\\"abc\\\"]\\n\";",
                       "it is for 132 by 43 cells, not 80 by 25"},
        BrokenPageCase{"TerminalMissing", "xterm.js", std::nullopt,
                       "its terminal (xterm.js, beside this page) could not be loaded"}),
    testkit::CaseName());

}  // namespace
}  // namespace tmorph::testkit
