// The show's recording. The recorder tool writes an asciicast file; read back
// strictly and replayed event by event into the terminal emulator, it must
// show the model's picture at every pause and at the end, its times must
// give each pause its length and the show its length, and its bytes must be
// what the program itself writes on such a terminal. The committed copy in
// docs/ must be the one the tool makes now. Then the writer's JSON strings
// and the reader's strictness, on which all of that stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "show/ShowPace.h"
#include "testkit/AsciicastFile.h"
#include "testkit/CaseName.h"
#include "testkit/EmulatedScreen.h"
#include "testkit/JsonValue.h"
#include "testkit/PictureDifferences.h"
#include "testkit/ProgramPaths.h"
#include "testkit/PseudoTerminal.h"
#include "testkit/RedirectedRun.h"
#include "testkit/ShowEnding.h"
#include "testkit/TemporaryDirectory.h"
#include "tools/recorder/AsciicastWriter.h"
#include "tools/recorder/ShowRecording.h"

namespace tmorph::testkit {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

constexpr const char* recorderTool = TMORPH_RECORDER_PATH;
constexpr const char* committedRecording = TMORPH_DOCS_DIR "/tmorph.cast";
constexpr const char* recordingName = "tmorph.cast";
constexpr std::string_view expectedHeader =
    "{\"version\": 2, \"width\": 80, \"height\": 25, \"env\": {\"TERM\": \"xterm-256color\", "
    "\"COLORTERM\": \"truecolor\"}, \"title\": \"tmorph: a processor upgrade, staged\"}\n";

// The script's pauses, in order, and the work the whole show is made of:
// the two ticker sweeps' byte reads, the noise block's characters and the
// pauses' iterations.
constexpr std::array<long, 11> pauseCounts = {4000, 8000, 4000, 4000, 9000, 9000,
                                              9000, 9000, 9000, 9000, 9000};
constexpr long tickerByteReads = 56'110;
constexpr long noiseCharacters = 1'024;
constexpr long pauseIterations = 83'000;
// The recording's time starts with the first picture, which the ROM sweep's
// first window of ten byte reads draws. From there a picture goes out at a
// refresh instant of the PC's text screen, 70 a second, as a pause begins,
// or at the end.
constexpr long firstWindowReads = 10;
constexpr long refreshesPerSecond = 70;
constexpr microseconds refreshPeriod = std::chrono::duration_cast<microseconds>(1s) / 70;

microseconds lengthOfPause(long count) {
    return std::chrono::duration_cast<microseconds>(count * showPace::pauseIteration);
}

microseconds lengthOfTheShow() {
    return std::chrono::duration_cast<microseconds>(tickerByteReads * showPace::tickerByteRead +
                                                    noiseCharacters * showPace::noiseCharacter +
                                                    pauseIterations * showPace::pauseIteration);
}

microseconds firstPicture() {
    return std::chrono::duration_cast<microseconds>(firstWindowReads * showPace::tickerByteRead);
}

// Where each pause begins on the recording's time: after the two sweeps and
// the noise block, then each after the one before.
std::vector<microseconds> designedPauseStarts() {
    std::vector<microseconds> starts;
    microseconds start = std::chrono::duration_cast<microseconds>(
        tickerByteReads * showPace::tickerByteRead + noiseCharacters * showPace::noiseCharacter);
    start -= firstPicture();
    for (const long count : pauseCounts) {
        starts.push_back(start);
        start += lengthOfPause(count);
    }
    return starts;
}

// Whether a time of the file, in whole microseconds, is a refresh instant
// k/70 s written as the writer writes times.
bool isRefreshInstant(microseconds time) {
    const long long micros = time.count();
    const long long nearest = (micros * refreshesPerSecond + 500'000) / 1'000'000;
    const std::chrono::nanoseconds instant((nearest * 1'000'000'000 + refreshesPerSecond - 1) /
                                           refreshesPerSecond);
    return std::chrono::duration_cast<microseconds>(instant) == time;
}

std::string seconds(microseconds time) { return AsciicastWriter::seconds(time) + " s"; }

const ShowRecording& modelRecording() {
    static const ShowRecording recording = ShowRecording::make();
    return recording;
}

// The recording as the tool writes it, made once for all the tests.
class RecordingFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory_ = std::make_unique<TemporaryDirectory>();
        run_ = RedirectedRun::of(
            ProgramLaunch::of(recorderTool, {directory_->file(recordingName).string()}));
        text_ = TemporaryDirectory::read(directory_->file(recordingName));
        try {
            file_ = AsciicastFile::parse(text_);
        } catch (const std::runtime_error& error) {
            fault_ = error.what();
        }
    }
    static void TearDownTestSuite() {
        run_.reset();
        file_.reset();
        directory_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(file_.has_value()) << "the recording does not read back: " << fault_;
        ASSERT_FALSE(file_->events.empty()) << "the recording holds no event";
    }

    static const AsciicastFile& file() { return *file_; }
    static const std::vector<AsciicastFile::Event>& events() { return file_->events; }

    // GoogleTest shares a suite's set-up only through static members.
    // NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): see above
    static inline std::unique_ptr<TemporaryDirectory> directory_;
    static inline std::optional<RedirectedRun> run_;
    static inline std::string text_;
    static inline std::optional<AsciicastFile> file_;
    static inline std::string fault_;
    // NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
};

TEST_F(RecordingFile, ToolEndsWellAndNamesTheFile) {
    ASSERT_TRUE(run_.has_value());
    EXPECT_EQ(run_->status, WaitStatus::exited(0)) << run_->errors;
    EXPECT_EQ(run_->errors, "");
    EXPECT_EQ(run_->output, directory_->file(recordingName).string() + "\n");
}

// No timestamp, nothing of the machine: the same header on every run.
TEST_F(RecordingFile, HeaderIsTheSameOnEveryRunAndMachine) {
    EXPECT_EQ(text_.substr(0, text_.find('\n') + 1), expectedHeader);
    const JsonValue& header = file().header;
    EXPECT_EQ(header["width"].numberText(), "80");
    EXPECT_EQ(header["height"].numberText(), "25");
    EXPECT_EQ(header["env"]["TERM"].string(), "xterm-256color");
    EXPECT_EQ(header["env"]["COLORTERM"].string(), "truecolor");
    EXPECT_FALSE(header.has("timestamp"));
}

TEST_F(RecordingFile, CommittedRecordingIsTheOneItMakesNow) {
    EXPECT_TRUE(TemporaryDirectory::read(committedRecording) == text_)
        << committedRecording << " is out of date; remake it with "
        << "build/tools/recorder/tmorph-recorder docs/tmorph.cast";
}

TEST_F(RecordingFile, EventsAreOutputInTimeOrderFromTheStart) {
    EXPECT_EQ(events().front().time, 0us);
    microseconds previous = 0us;
    for (std::size_t i = 0; i < events().size(); ++i) {
        const AsciicastFile::Event& event = events()[i];
        EXPECT_EQ(event.code, "o") << "event " << i;
        EXPECT_FALSE(event.data.empty()) << "event " << i;
        EXPECT_GE(event.time, previous) << "event " << i << " goes back in time";
        previous = event.time;
    }
}

// At most one picture per refresh of the screen: every output but a pause's
// and the end's lies on a refresh instant, and no two refreshes carry one.
TEST_F(RecordingFile, PicturesGoOutAtRefreshInstantsPauseStartsAndTheEnd) {
    const std::vector<microseconds> pauseStarts = designedPauseStarts();
    const microseconds end = lengthOfTheShow() - firstPicture();
    microseconds lastRefresh = -refreshPeriod;
    for (std::size_t i = 0; i < events().size(); ++i) {
        const microseconds time = events()[i].time;
        if (time == end ||
            std::find(pauseStarts.begin(), pauseStarts.end(), time) != pauseStarts.end()) {
            continue;
        }
        EXPECT_TRUE(isRefreshInstant(time)) << "event " << i << " at " << seconds(time);
        EXPECT_GE(time - lastRefresh, refreshPeriod) << "event " << i << " at " << seconds(time);
        lastRefresh = time;
    }
}

// The recorder notes each pause where it begins on the show's timeline.
TEST(ShowRecordingPauses, AreNotedWhereTheyBeginOnTheTimeline) {
    const std::vector<RecordingPace::PauseStart>& pauses = modelRecording().pauses;
    const std::vector<microseconds> designed = designedPauseStarts();
    ASSERT_EQ(pauses.size(), designed.size());
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        SCOPED_TRACE("pause " + std::to_string(i + 1));
        EXPECT_EQ(pauses[i].count, pauseCounts[i]);
        EXPECT_EQ(pauses[i].time, designed[i]) << seconds(designed[i]);
    }
}

// Everything up to the given moment fed to an emulator of the recording's
// size, in file order; where the next event stands.
struct Replay {
    std::unique_ptr<EmulatedScreen> screen;
    std::size_t next;
};

Replay replayUntil(const std::vector<AsciicastFile::Event>& events, microseconds until) {
    Replay replay{std::make_unique<EmulatedScreen>(ShowRecording::rows, ShowRecording::columns), 0};
    while (replay.next < events.size() && events[replay.next].time <= until) {
        replay.screen->feed(events[replay.next++].data);
    }
    return replay;
}

// As each pause begins the emulator already shows the model's picture from
// the pause's start, and nothing comes until the pause has lasted its
// length; what the script draws next goes out by the refresh after it.
TEST_F(RecordingFile, ReplayShowsTheModelsPictureThroughEveryPauseForItsLength) {
    const std::vector<RecordingPace::PauseStart>& pauses = modelRecording().pauses;
    const std::vector<microseconds> starts = designedPauseStarts();
    ASSERT_EQ(pauses.size(), pauseCounts.size());
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        SCOPED_TRACE("pause " + std::to_string(i + 1));
        ASSERT_EQ(pauses[i].count, pauseCounts[i]);
        const microseconds length = lengthOfPause(pauseCounts[i]);
        const Replay replay = replayUntil(events(), starts[i]);
        EXPECT_EQ(PictureDifferences::between(pauses[i].picture, replay.screen->picture()), "");

        ASSERT_LT(replay.next, events().size());
        const microseconds after = events()[replay.next].time;
        EXPECT_GE(after, starts[i] + length) << "output at " << seconds(after);
        EXPECT_LT(after, starts[i] + length + refreshPeriod) << "output at " << seconds(after);
    }
}

TEST_F(RecordingFile, ReplayEndsOnTheModelsLastPictureWithTheCursorAtRow24) {
    const Replay replay = replayUntil(events(), events().back().time);
    ASSERT_EQ(replay.next, events().size());
    const ScreenPicture shown = replay.screen->picture();
    EXPECT_EQ(PictureDifferences::between(
                  ShowEnding::withRowsBelowInDefaultColours(modelRecording().end), shown),
              "");
    EXPECT_EQ(ShowEnding::faultsIn(shown), "");
}

TEST_F(RecordingFile, LastOutputComesWhenTheShowsWorkIsDone) {
    const microseconds end = events().back().time;
    EXPECT_EQ(end, lengthOfTheShow() - firstPicture()) << seconds(end);
}

// The recorder stands in for the program's frame; whatever the program
// writes on an 80 by 25 xterm-256color terminal that takes direct colours,
// the recording must hold, in the same order, and nothing else.
TEST_F(RecordingFile, HoldsWhatTheProgramWritesOnSuchATerminal) {
    ProgramLaunch launch = ProgramLaunch::of(paths::steppedProgram);
    launch.extraEnvironment.push_back(std::string("COLORTERM=") + ShowRecording::colorTerm);
    PseudoTerminal terminal(launch, {25, 80});
    ASSERT_EQ(terminal.waitForExit(), WaitStatus::exited(0));
    const std::string written = terminal.takeOutput();
    const std::string recorded = file().output();
    std::size_t same = 0;
    while (same < written.size() && same < recorded.size() && written[same] == recorded[same]) {
        ++same;
    }
    EXPECT_TRUE(same == written.size() && same == recorded.size())
        << "the program wrote " << written.size() << " bytes, the recording holds "
        << recorded.size() << "; they part at byte " << same << ": program \""
        << AsciicastWriter::jsonString(written.substr(same, 40)) << "\", recording \""
        << AsciicastWriter::jsonString(recorded.substr(same, 40)) << "\"";
}

// The writer's JSON strings.

struct StringCase {
    const char* name;
    std::string_view text;
    std::string_view json;

    friend std::ostream& operator<<(std::ostream& out, const StringCase& c) {
        return out << c.name;
    }
};

class JsonStringOf : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonStringOf, IsWrittenSoThatAStrictReaderGetsItBack) {
    const StringCase& c = GetParam();
    const std::string written = AsciicastWriter::jsonString(c.text);
    EXPECT_EQ(written, c.json);
    EXPECT_EQ(JsonValue::parse(written).string(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringOf,
    ::testing::Values(
        StringCase{"Plain", "Reading ROM...", "\"Reading ROM...\""},
        StringCase{"Empty", "", "\"\""}, StringCase{"Escape", "\x1b[?25l", "\"\\u001b[?25l\""},
        StringCase{"LineEnds", "a\r\nb", "\"a\\r\\nb\""},
        StringCase{"Quote", "till\" you", "\"till\\\" you\""},
        StringCase{"Backslash", "a\\b", "\"a\\\\b\""}, StringCase{"Solidus", "a/b", "\"a/b\""},
        StringCase{"Tab", "\t", "\"\\t\""}, StringCase{"Backspace", "\b", "\"\\b\""},
        StringCase{"Nul", std::string_view("\0x", 2), "\"\\u0000x\""},
        StringCase{"UnitSeparator", "\x1f", "\"\\u001f\""},
        StringCase{"Delete", "\x7f", "\"\\u007f\""},
        StringCase{"BoxAndBlockGlyphs", "╔═╗░▒▓█", "\"╔═╗░▒▓█\""},
        StringCase{"Peseta", "₧", "\"₧\""}, StringCase{"LineSeparator", "\u2028", "\"\u2028\""},
        StringCase{"FourBytes", "\U0001F600", "\"\U0001F600\""}),
    testkit::CaseName());

struct BytesCase {
    const char* name;
    std::string_view bytes;

    friend std::ostream& operator<<(std::ostream& out, const BytesCase& c) { return out << c.name; }
};

class JsonStringOfBytes : public ::testing::TestWithParam<BytesCase> {};

// A JSON file holds text only: bytes that are no UTF-8 cannot be recorded
// faithfully, so the writer refuses them rather than change them.
TEST_P(JsonStringOfBytes, ThatAreNotUtf8IsRefused) {
    EXPECT_THROW(AsciicastWriter::jsonString(GetParam().bytes), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, JsonStringOfBytes,
    ::testing::Values(BytesCase{"Code437Byte", "a\xb0"}, BytesCase{"LoneContinuation", "\x80"},
                      BytesCase{"CutShort", "\xe2\x95"}, BytesCase{"Overlong", "\xc0\xaf"},
                      BytesCase{"OverlongThreeBytes", "\xe0\x80\xaf"},
                      BytesCase{"Surrogate", "\xed\xa0\x80"},
                      BytesCase{"BeyondUnicode", "\xf4\x90\x80\x80"}, BytesCase{"ByteFF", "\xff"}),
    testkit::CaseName());

struct TimeCase {
    microseconds time;
    std::string_view text;
};

TEST(AsciicastTime, IsWrittenInSecondsWithSixDecimals) {
    for (const TimeCase& c :
         {TimeCase{0us, "0.000000"}, TimeCase{150us, "0.000150"}, TimeCase{1'350'000us, "1.350000"},
          TimeCase{21'173'700us, "21.173700"}}) {
        EXPECT_EQ(AsciicastWriter::seconds(c.time), c.text);
    }
    EXPECT_EQ(AsciicastWriter::seconds(std::chrono::nanoseconds(1'999)), "0.000001");
}

// The reader is what the recording's tests stand on: it must turn down what
// a broken writer would produce.

struct MalformedCase {
    const char* name;
    std::string_view text;

    friend std::ostream& operator<<(std::ostream& out, const MalformedCase& c) {
        return out << c.name;
    }
};

class MalformedJson : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedJson, IsRefused) {
    EXPECT_THROW(JsonValue::parse(GetParam().text), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Texts, MalformedJson,
                         ::testing::Values(MalformedCase{"RawEscapeInString", "\"\x1b[H\""},
                                           MalformedCase{"RawLineFeedInString", "\"a\nb\""},
                                           MalformedCase{"UnknownEscape", "\"\\x1b\""},
                                           MalformedCase{"ShortUnicodeEscape", "\"\\u01b\""},
                                           MalformedCase{"LoneHighSurrogate", "\"\\ud83d\""},
                                           MalformedCase{"LoneLowSurrogate", "\"\\ude00\""},
                                           MalformedCase{"NotUtf8", "\"\xb0\""},
                                           MalformedCase{"Unterminated", "[0.1, \"o\", \"abc]"},
                                           MalformedCase{"TrailingComma", "[0.1, \"o\",]"},
                                           MalformedCase{"LeadingZero", "[01.5]"},
                                           MalformedCase{"BarePoint", "[.5]"},
                                           MalformedCase{"TwoValues", "[] []"},
                                           MalformedCase{"SingleQuotes", "['o']"},
                                           MalformedCase{"DuplicateMember", "{\"a\": 1, \"a\": 2}"},
                                           MalformedCase{"Nothing", ""}),
                         testkit::CaseName());

// A character past U+FFFF comes as a surrogate pair, which is one character
// of four bytes in UTF-8, as another writer may escape it.
TEST(JsonValue, ReadsASurrogatePairAsOneCharacter) {
    EXPECT_EQ(JsonValue::parse("\"\\ud83d\\ude00\"").string(), "\U0001F600");
    EXPECT_EQ(JsonValue::parse("\"\\udbff\\udfff\"").string(), "\U0010FFFF");
}

class MalformedAsciicast : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedAsciicast, IsRefused) {
    EXPECT_THROW(AsciicastFile::parse(GetParam().text), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedAsciicast,
    ::testing::Values(MalformedCase{"Empty", ""},
                      MalformedCase{"VersionOne", "{\"version\": 1}\n[0.5, \"o\", \"a\"]\n"},
                      MalformedCase{"NoLastLineEnd", "{\"version\": 2}\n[0.5, \"o\", \"a\"]"},
                      MalformedCase{"EventOfTwo", "{\"version\": 2}\n[0.5, \"o\"]\n"},
                      MalformedCase{"TimeAsText", "{\"version\": 2}\n[\"0.5\", \"o\", \"a\"]\n"},
                      MalformedCase{"NegativeTime", "{\"version\": 2}\n[-0.5, \"o\", \"a\"]\n"},
                      MalformedCase{"TimeBelowAMicrosecond",
                                    "{\"version\": 2}\n[0.0000005, \"o\", \"a\"]\n"},
                      MalformedCase{"EmptyLine", "{\"version\": 2}\n\n[0.5, \"o\", \"a\"]\n"}),
    testkit::CaseName());

TEST(AsciicastFile, ReadsBackTheWritersEventsExactly) {
    const std::string text =
        AsciicastWriter::header(80, 25, {"xterm-256color", ""}, "a \"title\"") +
        AsciicastWriter::event(0us, "\x1b[2J") + AsciicastWriter::event(21'173'550us, "░\r\n");
    const AsciicastFile file = AsciicastFile::parse(text);
    EXPECT_EQ(file.header["title"].string(), "a \"title\"");
    ASSERT_EQ(file.events.size(), 2u);
    EXPECT_EQ(file.events[0].time, 0us);
    EXPECT_EQ(file.events[1].time, 21'173'550us);
    EXPECT_EQ(file.events[1].code, "o");
    EXPECT_EQ(file.output(), "\x1b[2J░\r\n");
}

}  // namespace
}  // namespace tmorph::testkit
