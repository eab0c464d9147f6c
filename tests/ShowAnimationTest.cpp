// The README's animated picture of the show. The animator tool replays the
// recording and writes an SVG whose text elements are shown by SMIL set
// elements, timed from one clock that starts over. Read back, the committed
// docs/tmorph.svg must show, from each moment of the recording until the
// next, the picture that the terminal emulator shows of the recording up to
// that moment: every cell's character and the cursor; nothing may change in
// between, and the last picture stands for the hold before the play starts
// over. It must be the one the tool makes now, and small enough to load at
// once. Then the writer's refusals and its times, on a few pictures of its
// own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/AsciicastFile.h"
#include "testkit/CaseName.h"
#include "testkit/EmulatedScreen.h"
#include "testkit/RedirectedRun.h"
#include "testkit/ScreenPicture.h"
#include "testkit/SvgPicture.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/XmlDocument.h"
#include "tools/animator/SvgAnimation.h"

namespace tmorph::testkit {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

constexpr const char* animatorTool = TMORPH_ANIMATOR_PATH;
constexpr const char* docsDirectory = TMORPH_DOCS_DIR;
constexpr int rows = 25;
constexpr int columns = 80;
// What a README may load at once without keeping its reader waiting.
constexpr std::uintmax_t largestFile = 512 * 1024;

// A time as the file writes it, "<seconds>s" with at most six decimals.
microseconds timeOf(std::string_view text) {
    if (!text.ends_with('s')) throw std::runtime_error("a time without s: " + std::string(text));
    text.remove_suffix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.empty() || !digits(whole) || !digits(fraction) || fraction.size() > 6 ||
        (point != std::string_view::npos && fraction.empty())) {
        throw std::runtime_error("not a time in seconds: " + std::string(text));
    }
    long long micros = std::stoll(std::string(whole)) * 1'000'000;
    long long place = 100'000;
    for (char digit : fraction) {
        micros += (digit - '0') * place;
        place /= 10;
    }
    return microseconds(micros);
}

struct Interval {
    microseconds begin;
    microseconds end;
};

// What the image shows of a text element or of the cursor, and when.
struct Shown {
    int row = 0;
    int column = 0;                  // the first character's, or the cursor's
    std::vector<std::string> cells;  // UTF-8, one character each; none for the cursor
    std::vector<Interval> shown;
};

// A picture as the image shows it at one moment: every cell's character and
// where the cursor is shown, if anywhere.
struct ShownPicture {
    std::vector<std::string> rowTexts;
    std::optional<std::pair<int, int>> cursor;
    std::string faults;  // cells drawn twice at once, drawings off the grid
};

// The characters of UTF-8 text, one string each.
std::vector<std::string> charactersOf(const std::string& text) {
    std::vector<std::string> characters;
    for (char c : text) {
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (continuation && !characters.empty()) {
            characters.back() += c;
        } else {
            characters.emplace_back(1, c);
        }
    }
    return characters;
}

int wholeNumber(const std::string& text) {
    std::size_t used = 0;
    const int number = std::stoi(text, &used);
    if (used != text.size()) throw std::runtime_error("not a whole number: " + text);
    return number;
}

// The grid position of a coordinate: step cells of size apart from offset.
int cellOf(int coordinate, int offset, int size) {
    if ((coordinate - offset) % size != 0) {
        throw std::runtime_error("off the grid: " + std::to_string(coordinate));
    }
    return (coordinate - offset) / size + 1;
}

// The animation read back strictly: the clock first, then, in a group that
// hides them, text elements and the cursor, each shown by set elements that
// begin on the clock.
class AnimationReading {
public:
    static AnimationReading of(const std::string& svg) {
        const XmlDocument document = XmlDocument::parse(svg);
        const XmlDocument::Element& root = document.root();
        if (root.name != "svg") throw std::runtime_error("the root is " + root.name);
        const XmlDocument::Element& text = onlyChild(root, "g");
        if (text.children.size() != 2)
            throw std::runtime_error("the text group is not clock and group");
        AnimationReading reading;
        reading.length_ = clockLength(text.children[0]);
        const XmlDocument::Element& hidden = text.children[1];
        if (hidden.name != "g" || !hidden.has("visibility", "hidden")) {
            throw std::runtime_error("the drawings are not in a hidden group");
        }
        for (const XmlDocument::Element& element : hidden.children) {
            reading.drawings_.push_back(shownOf(element));
        }
        return reading;
    }

    microseconds length() const { return length_; }
    const std::vector<Shown>& drawings() const { return drawings_; }

    // Every moment at which something is shown or hidden.
    std::set<microseconds> changes() const {
        std::set<microseconds> moments;
        for (const Shown& drawing : drawings_) {
            for (const Interval& interval : drawing.shown) {
                moments.insert(interval.begin);
                moments.insert(interval.end);
            }
        }
        return moments;
    }

    ShownPicture at(microseconds time) const {
        ShownPicture picture;
        std::vector<std::vector<std::string>> cells(
            rows, std::vector<std::string>(columns, std::string(" ")));
        std::vector<std::vector<bool>> drawn(rows, std::vector<bool>(columns, false));
        for (const Shown& drawing : drawings_) {
            if (!shownAt(drawing, time)) continue;
            if (drawing.cells.empty()) {
                if (picture.cursor) picture.faults += "two cursors\n";
                picture.cursor = {drawing.row, drawing.column};
                continue;
            }
            for (std::size_t i = 0; i < drawing.cells.size(); ++i) {
                const int row = drawing.row;
                const int column = drawing.column + static_cast<int>(i);
                if (row < 1 || row > rows || column < 1 || column > columns) {
                    picture.faults += "a character off the screen\n";
                    continue;
                }
                const auto r = static_cast<std::size_t>(row - 1);
                const auto c = static_cast<std::size_t>(column - 1);
                if (drawn[r][c]) {
                    picture.faults += "row " + std::to_string(row) + ", column " +
                                      std::to_string(column) + " drawn twice\n";
                }
                drawn[r][c] = true;
                cells[r][c] = drawing.cells[i];
            }
        }
        for (const std::vector<std::string>& row : cells) {
            std::string text;
            for (const std::string& cell : row) text += cell;
            picture.rowTexts.push_back(text);
        }
        return picture;
    }

private:
    static const XmlDocument::Element& onlyChild(const XmlDocument::Element& parent,
                                                 const std::string& name) {
        const XmlDocument::Element* found = nullptr;
        for (const XmlDocument::Element& child : parent.children) {
            if (child.name != name) continue;
            if (found != nullptr) throw std::runtime_error("more than one " + name);
            found = &child;
        }
        if (found == nullptr) throw std::runtime_error("no " + name + " in " + parent.name);
        return *found;
    }

    // The clock starts at once and again at its own end.
    static microseconds clockLength(const XmlDocument::Element& clock) {
        const std::string id(SvgAnimation::clockId);
        if (clock.name != "animate" || !clock.has("id", id) ||
            !clock.has("begin", "0s;" + id + ".end") || clock.attributes.count("dur") == 0) {
            throw std::runtime_error("no clock that starts over first in the text group");
        }
        return timeOf(clock.attributes.at("dur"));
    }

    static Interval intervalOf(const XmlDocument::Element& set) {
        const std::string clockBegin = std::string(SvgAnimation::clockId) + ".begin";
        if (!set.has("attributeName", "visibility") || !set.has("to", "visible") ||
            set.attributes.size() != 4) {
            throw std::runtime_error("a set element that does not only show its element");
        }
        const std::string& begin = set.attributes.at("begin");
        microseconds start = 0us;
        if (begin != clockBegin) {
            if (!begin.starts_with(clockBegin + "+")) {
                throw std::runtime_error("a set element that does not begin on the clock");
            }
            start = timeOf(std::string_view(begin).substr(clockBegin.size() + 1));
        }
        return {start, start + timeOf(set.attributes.at("dur"))};
    }

    static Shown shownOf(const XmlDocument::Element& element) {
        if (element.attributes.count("visibility") != 0) {
            throw std::runtime_error("a drawing that sets its own visibility");
        }
        Shown shown;
        for (const XmlDocument::Element& child : element.children) {
            if (child.name == "set") shown.shown.push_back(intervalOf(child));
        }
        if (element.name == "text") {
            shown.row = cellOf(wholeNumber(element.attributes.at("y")), 14, SvgPicture::cellHeight);
            shown.cells = charactersOf(element.text);
            std::vector<int> places;
            std::string x = element.attributes.at("x");
            for (std::size_t start = 0; start < x.size();) {
                const std::size_t end = std::min(x.find(' ', start), x.size());
                places.push_back(
                    cellOf(wholeNumber(x.substr(start, end - start)), 0, SvgPicture::cellWidth));
                start = end + 1;
            }
            if (places.size() != shown.cells.size() || places.empty()) {
                throw std::runtime_error("a text whose places are not its characters'");
            }
            for (std::size_t i = 0; i < places.size(); ++i) {
                if (places[i] != places.front() + static_cast<int>(i)) {
                    throw std::runtime_error("a text whose characters are not side by side");
                }
            }
            shown.column = places.front();
            if (!element.has("xml:space", "preserve")) {
                throw std::runtime_error("a text whose blanks may be dropped");
            }
        } else if (element.name == "rect") {
            shown.row = cellOf(wholeNumber(element.attributes.at("y")), SvgAnimation::cursorTop,
                               SvgPicture::cellHeight);
            shown.column =
                cellOf(wholeNumber(element.attributes.at("x")), 0, SvgPicture::cellWidth);
        } else {
            throw std::runtime_error("a drawing that is a " + element.name);
        }
        return shown;
    }

    static bool shownAt(const Shown& drawing, microseconds time) {
        for (const Interval& interval : drawing.shown) {
            if (interval.begin <= time && time < interval.end) return true;
        }
        return false;
    }

    microseconds length_{};
    std::vector<Shown> drawings_;
};

// The recording's moments, each with the picture the emulator shows once it
// has taken in every output event up to that moment.
struct Moment {
    microseconds time;
    ScreenPicture picture;
};

std::vector<Moment> replayed(const AsciicastFile& recording) {
    EmulatedScreen screen(rows, columns);
    std::vector<Moment> moments;
    for (const AsciicastFile::Event& event : recording.events) {
        if (event.code != "o") continue;
        screen.feed(event.data);
        if (!moments.empty() && moments.back().time == event.time) moments.pop_back();
        moments.push_back({event.time, screen.picture()});
    }
    return moments;
}

// How the image's picture differs from the emulator's, row by row.
std::string differences(const ScreenPicture& expected, const ShownPicture& shown) {
    std::string out = shown.faults;
    for (int row = 1; row <= rows; ++row) {
        const std::string& drawn = shown.rowTexts[static_cast<std::size_t>(row - 1)];
        if (drawn != expected.rowText(row)) {
            out += "row " + std::to_string(row) + ": shown \"" + drawn + "\", recorded \"" +
                   expected.rowText(row) + "\"\n";
        }
    }
    const std::optional<std::pair<int, int>> cursor =
        expected.cursorVisible
            ? std::optional<std::pair<int, int>>({expected.cursorRow, expected.cursorColumn})
            : std::nullopt;
    if (shown.cursor != cursor) out += "the cursor is not shown where the recording has it\n";
    return out;
}

std::string seconds(microseconds time) { return SvgAnimation::seconds(time) + " s"; }

std::filesystem::path docsFile(const char* name) {
    return std::filesystem::path(docsDirectory) / name;
}

// The image as the tool makes it from a copy of the committed recording in
// a directory of its own, and the committed image read back, with the
// recording's moments; made once, for all the tests.
class Animation {
public:
    Animation()
        : run(makeIn(directory)),
          made(TemporaryDirectory::read(directory.file("tmorph.svg"))),
          committed(TemporaryDirectory::read(docsFile("tmorph.svg"))),
          moments(
              replayed(AsciicastFile::parse(TemporaryDirectory::read(docsFile("tmorph.cast"))))) {
        try {
            reading = AnimationReading::of(committed);
        } catch (const std::runtime_error& error) {
            fault = error.what();
        }
    }

    TemporaryDirectory directory;
    RedirectedRun run;
    std::string made;
    std::string committed;
    std::vector<Moment> moments;
    std::optional<AnimationReading> reading;
    std::string fault;

private:
    static RedirectedRun makeIn(const TemporaryDirectory& directory) {
        std::filesystem::copy_file(docsFile("tmorph.cast"), directory.file("tmorph.cast"));
        return RedirectedRun::of(ProgramLaunch::of(animatorTool, {directory.path().string()}));
    }
};

const Animation& animation() {
    static const Animation made;
    return made;
}

class ShowAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(animation().reading.has_value())
            << "docs/tmorph.svg does not read back: " << animation().fault;
        ASSERT_FALSE(animation().moments.empty());
    }

    static const AnimationReading& reading() { return *animation().reading; }
    static const std::vector<Moment>& moments() { return animation().moments; }
};

TEST_F(ShowAnimation, ToolEndsWellAndNamesTheFile) {
    const RedirectedRun& run = animation().run;
    EXPECT_EQ(run.status, WaitStatus::exited(0)) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, animation().directory.file("tmorph.svg").string() + "\n");
}

TEST_F(ShowAnimation, CommittedImageIsTheOneItMakesNowFromTheRecording) {
    EXPECT_TRUE(animation().made == animation().committed)
        << "docs/tmorph.svg is out of date; remake it with "
           "build/tools/animator/tmorph-animator docs/";
}

TEST_F(ShowAnimation, IsAnImageOfTheScreensSizeSmallEnoughToLoadAtOnce) {
    const XmlDocument document = XmlDocument::parse(animation().committed);
    EXPECT_TRUE(document.root().has("width", std::to_string(columns * SvgPicture::cellWidth)));
    EXPECT_TRUE(document.root().has("height", std::to_string(rows * SvgPicture::cellHeight)));
    EXPECT_FALSE(document.root().all("title").empty()) << "no title for those who cannot see it";
    EXPECT_LT(animation().committed.size(), largestFile);
    RecordProperty("bytes", std::to_string(animation().committed.size()));
}

// Colours are not in the image: it draws light grey on black, as the
// recording does.
TEST_F(ShowAnimation, RecordingShowsLightGreyOnBlackOnly) {
    for (const Moment& moment : moments()) {
        EXPECT_NO_THROW(SvgPicture::checkColours(moment.picture)) << "at " << seconds(moment.time);
    }
}

TEST_F(ShowAnimation, ShowsEachPictureOfTheRecordingFromItsMoment) {
    for (const Moment& moment : moments()) {
        EXPECT_EQ(differences(moment.picture, reading().at(moment.time)), "")
            << "at " << seconds(moment.time);
    }
}

// Between two moments of the recording nothing changes; the last picture
// stands until the play starts over, the hold after the recording's end.
TEST_F(ShowAnimation, ChangesOnlyAtTheRecordingsMomentsAndStartsOverAfterTheHold) {
    std::set<microseconds> allowed = {reading().length()};
    for (const Moment& moment : moments()) allowed.insert(moment.time);
    for (const microseconds change : reading().changes()) {
        EXPECT_TRUE(allowed.contains(change)) << "a change at " << seconds(change);
    }
    EXPECT_EQ(reading().length(), moments().back().time + SvgAnimation::holdAtTheEnd);
    EXPECT_EQ(differences(moments().back().picture, reading().at(reading().length() - 1us)), "");
    EXPECT_EQ(moments().front().time, 0us);
}

// A recording the tool cannot animate.
struct FaultyRecording {
    const char* name;
    std::optional<std::string> content;  // nothing: there is none
    const char* saying;                  // after "tmorph-animator: "

    friend std::ostream& operator<<(std::ostream& out, const FaultyRecording& c) {
        return out << c.name;
    }
};

class AnimatorFails : public ::testing::TestWithParam<FaultyRecording> {};

TEST_P(AnimatorFails, WithStatusOneSayingWhyAndMakesNothing) {
    const FaultyRecording& c = GetParam();
    TemporaryDirectory directory;
    if (c.content) {
        std::ofstream(directory.file("tmorph.cast"), std::ios::binary) << *c.content;
    }
    const RedirectedRun run =
        RedirectedRun::of(ProgramLaunch::of(animatorTool, {directory.path().string()}));
    EXPECT_EQ(run.status, WaitStatus::exited(1));
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.errors.starts_with(std::string("tmorph-animator: ") + c.saying)) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(directory.file("tmorph.svg")));
}

constexpr const char* header = "{\"version\": 2, \"width\": 80, \"height\": 25}\n";

INSTANTIATE_TEST_SUITE_P(
    Recordings, AnimatorFails,
    ::testing::Values(
        FaultyRecording{"Missing", std::nullopt, "cannot read "},
        FaultyRecording{"NotACast", "<html>not found</html>\n", "line 1: "},
        FaultyRecording{"WithoutOutput", std::string(header), "SvgAnimation: no pictures"},
        // Light grey on black, as the show draws.
        FaultyRecording{
            "BackInTime",
            std::string(header) + "[1.5, \"o\", \"\\u001b[37;40ma\"]\n[0.5, \"o\", \"b\"]\n",
            "SvgAnimation: the picture at 0.5 s does not come after the one before"},
        FaultyRecording{"SideNotWhole",
                        "{\"version\": 2, \"width\": 80.5, \"height\": 25}\n[0, \"o\", \"a\"]\n",
                        "the recording's width is 80.5"},
        FaultyRecording{"BeyondAnyScreen",
                        "{\"version\": 2, \"width\": 100000, \"height\": 25}\n[0, \"o\", \"a\"]\n",
                        "the recording's width is 100000"},
        FaultyRecording{"InColour", std::string(header) + "[0, \"o\", \"\\u001b[31mred\"]\n",
                        "SvgPicture: row 1, column 1 is "}),
    testkit::CaseName());

// The writer on pictures of its own.

ScreenPicture pictureOf(std::vector<std::string> rowTexts) {
    ScreenPicture picture(static_cast<int>(rowTexts.size()), 3);
    for (int row = 1; row <= picture.rows(); ++row) {
        for (int column = 1; column <= 3; ++column) {
            ScreenPicture::Cell& cell = picture.cell(row, column);
            cell.character = static_cast<unsigned char>(
                rowTexts[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]);
            cell.foreground = ScreenPicture::Colour::palette(7);
            cell.background = ScreenPicture::Colour::palette(0);
        }
    }
    picture.cursorVisible = false;
    return picture;
}

// The texts drawn and the times they are shown, as the reader finds them.
std::string intervalsOf(const AnimationReading& reading) {
    std::string out;
    for (const Shown& drawing : reading.drawings()) {
        std::string text;
        for (const std::string& cell : drawing.cells) text += cell;
        out += std::to_string(drawing.row) + "," + std::to_string(drawing.column) + " \"" + text +
               "\"";
        for (const Interval& interval : drawing.shown) {
            out += ' ';
            out +=
                SvgAnimation::seconds(interval.begin) + "-" + SvgAnimation::seconds(interval.end);
        }
        out += "\n";
    }
    return out;
}

// A text that stays where it is through several pictures is drawn once for
// all of them; one that comes back is shown again by the same element; a
// blank row draws nothing, and blanks at a row's ends are left out.
TEST(SvgAnimationWriter, DrawsEachTextOnceForEveryRunOfPicturesThatShowsIt) {
    ScreenPicture withCursor = pictureOf({"ab ", "  c"});
    withCursor.cursorVisible = true;
    withCursor.cursorRow = 2;
    withCursor.cursorColumn = 1;
    const std::vector<SvgAnimation::Frame> frames = {
        {0us, pictureOf({"ab ", "   "})},
        {150us, pictureOf({"ab ", " x "})},
        {1s, pictureOf({" ab", " x "})},
        {1'500'000us, withCursor},
    };
    const AnimationReading reading = AnimationReading::of(SvgAnimation::of(frames, "four"));
    EXPECT_EQ(intervalsOf(reading),
              "1,1 \"ab\" 0-1 1.5-6.5\n"
              "2,2 \"x\" 0.00015-1.5\n"
              "1,2 \"ab\" 1-1.5\n"
              "2,3 \"c\" 1.5-6.5\n"
              "2,1 \"\" 1.5-6.5\n");
    EXPECT_EQ(reading.length(), 6'500'000us);
}

struct RefusalCase {
    const char* name;
    std::vector<SvgAnimation::Frame> frames;

    friend std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
        return out << c.name;
    }
};

class SvgAnimationRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SvgAnimationRefuses, PicturesItCannotPlayFaithfully) {
    EXPECT_THROW(SvgAnimation::of(GetParam().frames, "refused"), std::invalid_argument);
}

ScreenPicture withBlueCell() {
    ScreenPicture picture = pictureOf({"ab "});
    picture.cell(1, 2).background = ScreenPicture::Colour::palette(4);
    return picture;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SvgAnimationRefuses,
    ::testing::Values(
        RefusalCase{"NoPicture", {}}, RefusalCase{"BeforeTheStart", {{-1us, pictureOf({"ab "})}}},
        RefusalCase{"TwoAtOneMoment", {{0us, pictureOf({"ab "})}, {0us, pictureOf({"cd "})}}},
        RefusalCase{"BackInTime", {{5us, pictureOf({"ab "})}, {4us, pictureOf({"cd "})}}},
        RefusalCase{"OfAnotherSize", {{0us, pictureOf({"ab "})}, {1us, pictureOf({"ab ", "cd "})}}},
        RefusalCase{"InAnotherColour", {{0us, pictureOf({"ab "})}, {1us, withBlueCell()}}}),
    testkit::CaseName());

struct SecondsCase {
    microseconds time;
    const char* text;
};

TEST(SvgAnimationTime, IsWrittenInSecondsWithoutTrailingZeros) {
    for (const SecondsCase& c :
         {SecondsCase{0us, "0"}, SecondsCase{1us, "0.000001"}, SecondsCase{150us, "0.00015"},
          SecondsCase{14'285us, "0.014285"}, SecondsCase{1s, "1"}, SecondsCase{1'350'000us, "1.35"},
          SecondsCase{21'172'200us, "21.1722"}}) {
        EXPECT_EQ(SvgAnimation::seconds(c.time), c.text);
        EXPECT_EQ(timeOf(std::string(c.text) + "s"), c.time) << c.text;
    }
}

}  // namespace
}  // namespace tmorph::testkit
