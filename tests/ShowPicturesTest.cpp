// The pictures of the show, cell for cell. The real program runs on an 80x25
// pseudo-terminal and its output goes through the terminal emulator; what the
// emulator shows at every pause and at the end must be what the show's own
// steps leave in a TextScreen model run in this process. Then the figures of
// the first pause are checked against numbers worked out by hand, without the
// model, and the tool that makes the README's pictures is run and its SVG
// read back.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame/Pace.h"
#include "console/screen/TextScreen.h"
#include "console/terminal/PictureColours.h"
#include "testkit/CaseName.h"
#include "testkit/ModelPicture.h"
#include "testkit/ModelRunTime.h"
#include "testkit/PictureDifferences.h"
#include "testkit/ProgramPaths.h"
#include "testkit/RedirectedRun.h"
#include "testkit/ReferenceShow.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowColours.h"
#include "testkit/ShowEnding.h"
#include "testkit/ShowSession.h"
#include "testkit/SvgPicture.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/XmlDocument.h"

namespace tmorph::testkit {
namespace {

using Colour = ScreenPicture::Colour;

constexpr PseudoTerminal::Size standardSize{25, 80};
constexpr std::size_t pauseCount = 11;
constexpr const char* screenshotTool = TMORPH_SCREENSHOT_PATH;
constexpr const char* docsDirectory = TMORPH_DOCS_DIR;

struct PausePicture {
    long count;
    ScreenPicture picture;
};

// A pace that never waits and takes the model's picture as each pause begins,
// the moment at which the stepped program stops.
class PictureTakingPace : public UnpacedPace {
public:
    explicit PictureTakingPace(const TextScreen& screen) : screen_(screen) {}

    void pauseStarts(Single count) override {
        pauses_.push_back(
            {static_cast<long>(count), ModelPicture::of(screen_, ReferenceShow::colours)});
    }

    std::vector<PausePicture> takePauses() { return std::move(pauses_); }

private:
    const TextScreen& screen_;
    std::vector<PausePicture> pauses_;
};

struct ModelShow {
    std::vector<PausePicture> pauses;
    ScreenPicture end;
};

ModelShow runShowOnModel() {
    ModelRunTime runTime;
    PictureTakingPace pace(runTime.screen());
    runTime.runShow(pace);
    runTime.screen().finish();  // as the program's end does
    return {pace.takePauses(), ModelPicture::of(runTime.screen(), ReferenceShow::colours)};
}

const ModelShow& modelShow() {
    static const ModelShow show = runShowOnModel();
    return show;
}

::testing::AssertionResult showsModelPicture(const ScreenPicture& expected,
                                             const ScreenPicture& shown) {
    return resultOf(PictureDifferences::between(expected, shown));
}

ShowSession steppedSession() {
    return ShowSession(ProgramLaunch::of(paths::steppedProgram), standardSize);
}

TEST(ShowPictures, ModelRunStopsAtElevenPausesWithTheCursorHidden) {
    const ModelShow& model = modelShow();
    ASSERT_EQ(model.pauses.size(), pauseCount);
    for (const PausePicture& pause : model.pauses) EXPECT_FALSE(pause.picture.cursorVisible);
    EXPECT_TRUE(model.end.cursorVisible);
}

TEST(ShowPictures, EmulatorShowsTheModelsCellsAtEveryPauseAndAtTheEnd) {
    const ModelShow& model = modelShow();
    ASSERT_EQ(model.pauses.size(), pauseCount);
    ShowSession session = steppedSession();
    std::size_t pause = 0;
    while (const std::optional<ShowSession::Stop> stop = session.stepToNextPause()) {
        ++pause;
        ASSERT_LE(pause, pauseCount) << "the program pauses more often than the model";
        const PausePicture& expected = model.pauses[pause - 1];
        EXPECT_EQ(stop->count, expected.count) << "at pause " << pause;
        EXPECT_TRUE(showsModelPicture(expected.picture, stop->picture)) << "at pause " << pause;
    }
    EXPECT_EQ(pause, pauseCount);
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));
    EXPECT_TRUE(showsModelPicture(ShowEnding::withRowsBelowInDefaultColours(model.end),
                                  session.screen().picture()))
        << "at the end";
}

// The first pause, worked out from the script without the model.
//
// Before the block, the banner fills rows 1 to 10 ("Reading ROM..." on row
// 10), "Reading RAM..." stands on row 11 and the block's heading on row 13,
// its empty line on row 14. The block's 1,024 characters start at row 15,
// column 1; 800 fill rows 15 to 24 and the other 224 scroll the window three
// times (before characters 801, 881 and 961). The script then ends the
// block's last line and adds an empty line, both from row 24, and writes the
// second heading on row 24 with a line end: three more scrolls. The first
// pause follows at once.
constexpr int scrollsByTheBlock = 3;
constexpr int scrollsAfterTheBlock = 3;
constexpr int scrollsAtFirstPause = scrollsByTheBlock + scrollsAfterTheBlock;  // 6
constexpr int firstHeadingRow = 13 - scrollsAtFirstPause;                      // 13 - 6 = 7
constexpr int blockFirstRow = 15 - scrollsAtFirstPause;                        // 15 - 6 = 9
// 1,024 = 12 x 80 + 64: twelve full rows, 9 to 20, and 64 cells of row 21.
constexpr int blockLastRow = blockFirstRow + (1024 - 1) / 80;  // 9 + 12 = 21
constexpr int blockLastColumn = (1024 - 1) % 80 + 1;           // 64
// Written on row 24, then lifted by its own line end: 24 - 1 = 23.
constexpr int secondHeadingRow = 24 - 1;
// "Reading RAM..." starts after the characters that the ticker's last ROM
// iteration left, at most ten: column 1 to 11 of row 11 - 6 = 5.
constexpr int readingRamRow = 11 - scrollsAtFirstPause;
constexpr int readingRamLastStart = 11;

static_assert(firstHeadingRow == 7 && blockFirstRow == 9 && blockLastRow == 21 &&
              blockLastColumn == 64 && readingRamRow == 5);

// Where the n-th character of the block stands at the first pause.
int blockRow(int position) { return blockFirstRow + (position - 1) / 80; }
int blockColumn(int position) { return (position - 1) % 80 + 1; }

std::string padded(std::string_view text) {
    std::string row(text);
    row.resize(80, ' ');
    return row;
}

class FirstPause : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ShowSession session = steppedSession();
        const std::optional<ShowSession::Stop> stop = session.stepToNextPause();
        if (stop) {
            picture_ = stop->picture;
            count_ = stop->count;
        }
        session.runToEnd();
    }
    static void TearDownTestSuite() { picture_.reset(); }

    void SetUp() override { ASSERT_TRUE(picture_.has_value()) << "the show did not pause"; }

    static const ScreenPicture& picture() { return *picture_; }

    // GoogleTest shares a suite's set-up only through static members.
    // NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): see above
    static inline std::optional<ScreenPicture> picture_;
    static inline long count_ = 0;
    // NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
};

TEST_F(FirstPause, IsTheShortPause) { EXPECT_EQ(count_, 4000); }

struct RowCase {
    int row;
    std::string_view text;  // the row's 80 columns, blanks added
};

// (old row -> row now): 7 -> 1, 8 -> 2, 9 -> 3, 10 -> 4, 12 -> 6, 13 -> 7, 14 -> 8.
constexpr std::array<RowCase, 10> firstPauseRows = {{
    {1, "Please be patient...    Weird characters at the bottom of"},
    {2, "your screen is NORMAL."},
    {3, ""},
    {4, "Reading ROM..."},
    {6, ""},
    {firstHeadingRow, "Reading BIOS/CMOS..."},
    {firstHeadingRow + 1, ""},
    {secondHeadingRow - 1, ""},  // the empty line after the block's last one
    {secondHeadingRow, "Reading BIOS/CMOS..."},
    {24, ""},
}};

TEST_F(FirstPause, RowsAroundTheBlockHoldTheScriptsLines) {
    for (const RowCase& expected : firstPauseRows) {
        EXPECT_EQ(picture().rowText(expected.row), padded(expected.text))
            << "row " << expected.row << "\n"
            << picture();
    }
    EXPECT_TRUE(picture().rowBlank(25)) << picture();
}

TEST_F(FirstPause, ReadingRamStandsWhereTheTickerLeftTheCursor) {
    const std::string row = picture().rowText(readingRamRow);
    const std::size_t start = row.find("Reading RAM...");
    ASSERT_NE(start, std::string::npos) << picture();
    EXPECT_LT(start, static_cast<std::size_t>(readingRamLastStart)) << picture();
    EXPECT_EQ(row.find_first_not_of(' '), start) << "something before it on row 5\n" << picture();
    EXPECT_EQ(row.find_first_not_of(' ', start + 14), std::string::npos) << picture();
}

TEST_F(FirstPause, TheBannersFirstLinesHaveScrolledAway) {
    constexpr std::array<std::string_view, 3> goneTexts = {
        "ZARQUE MECHANICALS", "TURBOMORPH CHIP SPEED UPGRADER",
        "For more information, read the README.1ST"};
    for (std::string_view gone : goneTexts) {
        for (int row = 1; row <= picture().rows(); ++row) {
            EXPECT_EQ(picture().rowText(row).find(gone), std::string::npos)
                << "\"" << gone << "\" still on row " << row << "\n"
                << picture();
        }
    }
}

// The block's first forty characters, eight to a group.
constexpr std::u32string_view firstGlyphs =
    U"çvz]_ÄBì"
    U"ÆçEjùÉfí"
    U"ÿFƒeuìF|"
    U"o^⌂ü[\\ôô"
    U"{ú£WåúYv";

TEST_F(FirstPause, TheBlocksFirstFortyGlyphsOpenRow9) {
    ASSERT_EQ(firstGlyphs.size(), 40u);
    for (int position = 1; position <= 40; ++position) {
        const char32_t expected = firstGlyphs[static_cast<std::size_t>(position - 1)];
        EXPECT_EQ(picture().character(blockRow(position), blockColumn(position)), expected)
            << "character " << position << " at row " << blockRow(position) << ", column "
            << blockColumn(position) << ": expected " << PictureDifferences::described(expected)
            << "\n"
            << picture();
    }
}

struct Checkpoint {
    int position;
    char32_t glyph;
    int row;  // worked out by hand, not by blockRow()
    int column;
};

// Row 9 + (position - 1) / 80, column (position - 1) % 80 + 1.
constexpr std::array<Checkpoint, 10> checkpoints = {{
    {80, U'J', 9, 80},     // 9 + 79/80 = 9
    {81, U'y', 10, 1},     // 9 + 80/80 = 10
    {512, U'ú', 15, 32},   // 9 + 511/80 = 9 + 6, 511 % 80 = 31
    {513, U'|', 15, 33},   // 512 % 80 = 32
    {800, U'ú', 18, 80},   // 9 + 799/80 = 9 + 9
    {801, U'^', 19, 1},    // 9 + 800/80 = 9 + 10
    {960, U'D', 20, 80},   // 9 + 959/80 = 9 + 11
    {961, U'e', 21, 1},    // 9 + 960/80 = 9 + 12
    {1023, U'ú', 21, 63},  // 1022 % 80 = 62
    {1024, U'[', 21, 64},  // 1023 % 80 = 63
}};

TEST_F(FirstPause, CheckpointGlyphsStandAtTheirCells) {
    for (const Checkpoint& checkpoint : checkpoints) {
        ASSERT_EQ(blockRow(checkpoint.position), checkpoint.row);
        ASSERT_EQ(blockColumn(checkpoint.position), checkpoint.column);
        EXPECT_EQ(picture().character(checkpoint.row, checkpoint.column), checkpoint.glyph)
            << "character " << checkpoint.position << " at row " << checkpoint.row << ", column "
            << checkpoint.column << ": expected " << PictureDifferences::described(checkpoint.glyph)
            << ", shown "
            << PictureDifferences::described(picture().character(checkpoint.row, checkpoint.column))
            << "\n"
            << picture();
    }
}

TEST_F(FirstPause, TheBlockFillsRows9To21AndNothingFollowsItsLastCharacter) {
    for (int row = blockFirstRow; row <= blockLastRow; ++row) {
        const int lastColumn = row == blockLastRow ? blockLastColumn : 80;
        for (int column = 1; column <= 80; ++column) {
            const char32_t shown = picture().character(row, column);
            if (column <= lastColumn) {
                // Codes 65 to 164: no blank, nothing below the capital A.
                EXPECT_GE(shown, U'A') << "row " << row << ", column " << column << "\n"
                                       << picture();
            } else {
                EXPECT_EQ(shown, U' ') << "row " << row << ", column " << column << "\n"
                                       << picture();
            }
        }
    }
}

// The SVG pictures.

std::vector<std::string> svgRows(const XmlDocument& document) {
    std::vector<std::string> rows;
    for (const XmlDocument::Element* text : document.root().all("text")) {
        rows.push_back(text->text);
    }
    return rows;
}

ScreenPicture greyOnBlack(int rows, int columns) {
    ScreenPicture picture(rows, columns);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            picture.cell(row, column).foreground = Colour::palette(7);
            picture.cell(row, column).background = Colour::palette(0);
        }
    }
    return picture;
}

struct EscapeCase {
    const char* name;
    char32_t character;
    std::string_view written;  // as the file has it
    std::string_view read;     // as a reader gets it back

    friend std::ostream& operator<<(std::ostream& out, const EscapeCase& c) {
        return out << c.name;
    }
};

class SvgCharacter : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(SvgCharacter, IsWrittenSoThatAReaderGetsItBack) {
    const EscapeCase& c = GetParam();
    ScreenPicture picture = greyOnBlack(2, 3);
    picture.cell(1, 1).character = U'a';
    picture.cell(1, 2).character = c.character;
    const std::string svg = SvgPicture::of(picture, "one character");
    EXPECT_NE(svg.find("a" + std::string(c.written) + " </text>"), std::string::npos) << svg;
    const XmlDocument document = XmlDocument::parse(svg);
    const std::vector<std::string> rows = svgRows(document);
    ASSERT_EQ(rows.size(), 2u) << svg;
    EXPECT_EQ(rows[0], "a" + std::string(c.read) + " ") << svg;
    EXPECT_EQ(rows[1], "   ") << svg;
}

INSTANTIATE_TEST_SUITE_P(
    Characters, SvgCharacter,
    ::testing::Values(
        EscapeCase{"Ampersand", U'&', "&amp;", "&"}, EscapeCase{"LessThan", U'<', "&lt;", "<"},
        EscapeCase{"GreaterThan", U'>', "&gt;", ">"}, EscapeCase{"Quote", U'"', "&quot;", "\""},
        EscapeCase{"Apostrophe", U'\'', "&apos;", "'"}, EscapeCase{"Blank", U' ', " ", " "},
        EscapeCase{"House", U'⌂', "⌂", "⌂"}, EscapeCase{"Peseta", U'₧', "₧", "₧"},
        EscapeCase{"Escape", U'\x1b', "\uFFFD", "\uFFFD"},
        EscapeCase{"NotACharacter", U'\uFFFE', "\uFFFD", "\uFFFD"}),
    CaseName{});

TEST(SvgPicture, RefusesCellsThatAreNotLightGreyOnBlack) {
    ScreenPicture picture = greyOnBlack(2, 3);
    picture.cell(2, 3).background = Colour::palette(4);
    EXPECT_THROW(SvgPicture::of(picture, "blue cell"), std::invalid_argument);
    picture.cell(2, 3) = ScreenPicture::Cell{};  // the terminal's default colours
    picture.cell(2, 3).character = U'x';
    EXPECT_THROW(SvgPicture::of(picture, "default colours"), std::invalid_argument);
}

// The show's light grey on black as each colour depth holds it is drawn
// alike; a foreground of one depth on the background of another is no
// colour the show draws.
class SvgPictureOfColours : public ::testing::TestWithParam<PictureColours::Depth> {};

TEST_P(SvgPictureOfColours, DrawsTheShowsColoursAtEveryDepthAlike) {
    const ShowColours basic = ShowColours::at(PictureColours::Depth::basic);
    const ShowColours colours = ShowColours::at(GetParam());
    ScreenPicture picture = ShowColours::recoloured(greyOnBlack(2, 3), basic, colours);
    picture.cell(1, 2).character = U'x';
    ScreenPicture expected = greyOnBlack(2, 3);
    expected.cell(1, 2).character = U'x';
    EXPECT_EQ(SvgPicture::of(picture, "two rows"), SvgPicture::of(expected, "two rows"));
    picture.cell(2, 1).background =
        GetParam() == PictureColours::Depth::basic ? Colour::palette(16) : basic.background;
    EXPECT_THROW(SvgPicture::of(picture, "mixed"), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Depths, SvgPictureOfColours,
                         ::testing::Values(PictureColours::Depth::basic,
                                           PictureColours::Depth::fixedPalette,
                                           PictureColours::Depth::direct),
                         [](const ::testing::TestParamInfo<PictureColours::Depth>& testInfo) {
                             switch (testInfo.param) {
                                 case PictureColours::Depth::basic: return "Basic";
                                 case PictureColours::Depth::fixedPalette: return "FixedPalette";
                                 case PictureColours::Depth::direct: return "Direct";
                                 case PictureColours::Depth::none: break;
                             }
                             return "None";
                         });

// The end of the show leaves the rows below its text blank in the terminal's
// own colours; the PC showed them black.
TEST(SvgPicture, DrawsBlanksInTheTerminalsColoursAsBlack) {
    ScreenPicture picture = greyOnBlack(2, 3);
    picture.cell(2, 3) = ScreenPicture::Cell{};
    EXPECT_EQ(SvgPicture::of(picture, "one"), SvgPicture::of(greyOnBlack(2, 3), "one"));
}

struct MalformedCase {
    const char* name;
    std::string_view document;

    friend std::ostream& operator<<(std::ostream& out, const MalformedCase& c) {
        return out << c.name;
    }
};

class MalformedXml : public ::testing::TestWithParam<MalformedCase> {};

// The reader is what the SVG tests stand on: it must turn down what a broken
// writer would produce.
TEST_P(MalformedXml, IsRefused) {
    EXPECT_THROW(XmlDocument::parse(GetParam().document), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, MalformedXml,
    ::testing::Values(MalformedCase{"BareAmpersand", "<svg><text>a & b</text></svg>"},
                      MalformedCase{"UnknownEntity", "<svg><text>&nbsp;</text></svg>"},
                      MalformedCase{"LessThanInText", "<svg><text>a < b</text></svg>"},
                      MalformedCase{"LessThanInAttribute", "<svg a=\"<\"/>"},
                      MalformedCase{"QuoteInAttribute", "<svg a=\"x\"y\"/>"},
                      MalformedCase{"UnquotedAttribute", "<svg a=1/>"},
                      MalformedCase{"MismatchedEndTag", "<svg><text></svg></text>"},
                      MalformedCase{"UnclosedRoot", "<svg><text></text>"},
                      MalformedCase{"TwoRoots", "<svg/><svg/>"},
                      MalformedCase{"RawControlCharacter", "<svg>\x1b</svg>"},
                      MalformedCase{"NotUtf8", "<svg>\xE9</svg>"},
                      MalformedCase{"ReferenceToNul", "<svg>&#0;</svg>"}),
    CaseName{});

struct ScreenshotFile {
    const char* name;
    const ScreenPicture& (*expected)();
};

const ScreenPicture& firstPauseOfModel() { return modelShow().pauses.front().picture; }
const ScreenPicture& endOfModel() { return modelShow().end; }

constexpr std::array<ScreenshotFile, 2> screenshotFiles = {{
    {"noise-block.svg", &firstPauseOfModel},
    {"verdict.svg", &endOfModel},
}};

class ScreenshotTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory_ = std::make_unique<TemporaryDirectory>();
        run_ = RedirectedRun::of(ProgramLaunch::of(screenshotTool, {directory_->path().string()}),
                                 std::chrono::seconds(120));
    }
    static void TearDownTestSuite() {
        run_.reset();
        directory_.reset();
    }

    static std::string file(const char* name) {
        return TemporaryDirectory::read(directory_->file(name));
    }

    // GoogleTest shares a suite's set-up only through static members.
    // NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): see above
    static inline std::unique_ptr<TemporaryDirectory> directory_;
    static inline std::optional<RedirectedRun> run_;
    // NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
};

TEST_F(ScreenshotTool, EndsWellAndNamesTheFilesItWrote) {
    ASSERT_TRUE(run_.has_value());
    EXPECT_EQ(run_->status, WaitStatus::exited(0)) << run_->errors;
    EXPECT_EQ(run_->errors, "");
    for (const ScreenshotFile& picture : screenshotFiles) {
        EXPECT_NE(run_->output.find(directory_->file(picture.name).string() + "\n"),
                  std::string::npos)
            << run_->output;
    }
}

TEST_F(ScreenshotTool, WritesEachPictureAsAnSvgOf25RowsOfTheEmulatorsScreen) {
    for (const ScreenshotFile& file : screenshotFiles) {
        SCOPED_TRACE(file.name);
        const std::string svg = ScreenshotTool::file(file.name);
        ASSERT_FALSE(svg.empty()) << "no " << file.name;
        EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << svg;
        const XmlDocument document = XmlDocument::parse(svg);
        const XmlDocument::Element& root = document.root();
        EXPECT_EQ(root.name, "svg");
        EXPECT_TRUE(root.has("xmlns", "http://www.w3.org/2000/svg"));
        EXPECT_TRUE(root.has("width", std::to_string(80 * SvgPicture::cellWidth)));
        EXPECT_TRUE(root.has("height", std::to_string(25 * SvgPicture::cellHeight)));

        const std::vector<const XmlDocument::Element*> texts = root.all("text");
        ASSERT_EQ(texts.size(), 25u) << svg;
        const ScreenPicture& expected = file.expected();
        for (int row = 1; row <= 25; ++row) {
            const XmlDocument::Element& text = *texts[static_cast<std::size_t>(row - 1)];
            EXPECT_TRUE(text.has("xml:space", "preserve")) << "row " << row;
            EXPECT_EQ(text.text, expected.rowText(row)) << "row " << row;
        }
    }
}

TEST_F(ScreenshotTool, VerdictPictureHoldsTheLastLineAndTheEscapedApostrophe) {
    const std::string svg = file("verdict.svg");
    EXPECT_NE(svg.find(">Resetting your computer will put it back to normal. "), std::string::npos)
        << svg;
    EXPECT_NE(svg.find("till&apos; you reset computer)"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("till'"), std::string::npos) << svg;
}

// The README shows the pictures in docs/; they must be the show's own.
TEST_F(ScreenshotTool, PicturesInTheDocsAreTheOnesItMakesNow) {
    for (const ScreenshotFile& picture : screenshotFiles) {
        const std::filesystem::path committed = std::filesystem::path(docsDirectory) / picture.name;
        EXPECT_TRUE(TemporaryDirectory::read(committed) == file(picture.name))
            << committed.string() << " is out of date; remake the pictures with "
            << "build/tools/screenshot/tmorph-screenshot docs/";
    }
}

TEST_F(ScreenshotTool, NoiseBlockPictureHoldsTheBlocksGlyphsAsUtf8) {
    const std::string svg = file("noise-block.svg");
    std::string opening;
    for (char32_t glyph : firstGlyphs.substr(0, 8)) opening += utf8Of(glyph);
    EXPECT_NE(svg.find(">" + opening), std::string::npos) << svg;
}

}  // namespace
}  // namespace tmorph::testkit
