// Reading the terminal's description: padding by the rule tputs applies, at
// the real speed of the terminal; the built-in description for a type the
// database lacks; and the types that are turned away.
#include "console/terminal/TerminalCapabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "console/screen/TextScreen.h"
#include "console/terminal/DelayMark.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/PictureColours.h"
#include "console/terminal/TerminalRenderer.h"
#include "testkit/AwkwardTerminalTypes.h"
#include "testkit/CaseName.h"
#include "testkit/CompiledTerminfo.h"

namespace tmorph {
namespace {

using testkit::CompiledTerminfo;

constexpr const char* paddedTypes =
    "tmorph-pad|padding due, cup=\\E[%i%p1%d;%p2%dH$<5>, csr=\\E[%i%p1%d;%p2%dr,\n"
    "tmorph-pad-xon|flow control, xon, use=tmorph-pad,\n"
    "tmorph-pad-pb|padding from 9600 bit/s on, pb#9600, use=tmorph-pad,\n"
    "tmorph-pad-mandatory|a delay flow control cannot make up for, xon,"
    " cup=\\E[%i%p1%d;%p2%dH$<5/>, use=tmorph-pad,\n"
    "tmorph-pad-char|a pad character of its own, pad=\\177, use=tmorph-pad,\n"
    "tmorph-pad-npc|no pad character, npc, use=tmorph-pad,\n"
    "tmorph-pad-tenths|a delay per line in tenths, cup=\\E[%i%p1%d;%p2%dH$<2.5*>,"
    " use=tmorph-pad,\n"
    "tmorph-slow-cnorm|a show-cursor string padded by ten seconds, npc@, cnorm=\\E[?25h$<10000/>,"
    " use=xterm-256color,\n"
    "tmorph-paper|a terminal that prints on paper, hc, cr=\\r, cols#80,\n"
    "tmorph-generic|a type that names no terminal in particular, gn, cr=\\r, cols#80,\n"
    // Delays longer than any terminal needs: alone, many in one string, and
    // without a pad character.
    "tmorph-pad-long|a delay of hours, cup=\\E[%i%p1%d;%p2%dH$<10100001>, use=tmorph-pad,\n"
    "tmorph-pad-many|two delays of 600 ms, cup=\\E[%i%p1%d;%p2%dH$<600>$<600>, use=tmorph-pad,\n"
    "tmorph-pad-many-npc|the same without a pad character, npc, use=tmorph-pad-many,\n"
    // Strings that tiparm would read other parameters for than the numbers
    // the program gives.
    "tmorph-odd-parameters|string and surplus parameters where the show can do without,"
    " setaf=\\E[3%p1%sm, hpa=\\E[%p1%l%dG, dch=\\E[%p3%dP, cuu=\\E[%p2%dA,"
    " civis=\\E[?25%p1%dl, use=xterm-256color,\n"
    "tmorph-cup-string|a cursor address with a string, cup=\\E[%p1%s;%p2%dH, use=xterm-256color,\n"
    "tmorph-csr-third|a scroll region with three parameters, csr=\\E[%p1%d;%p2%d;%p3%dr,"
    " use=xterm-256color,\n"
    "tmorph-both-strings|both, cup=\\E[%p1%s;%p2%dH, csr=\\E[%p1%l%dr, use=xterm-256color,\n";

// A pseudo-terminal whose line runs at the given speed; the capabilities are
// read for its slave side, as the program reads them for its standard output.
class LineAtSpeed {
public:
    explicit LineAtSpeed(speed_t speed) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        termios modes{};
        if (slave_ < 0 || tcgetattr(slave_, &modes) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        if (cfsetospeed(&modes, speed) != 0 || cfsetispeed(&modes, speed) != 0 ||
            tcsetattr(slave_, TCSANOW, &modes) != 0) {
            throw std::runtime_error("the pseudo-terminal takes no such speed");
        }
    }
    ~LineAtSpeed() {
        (void)close(slave_);   // done with it
        (void)close(master_);  // done with it
    }
    LineAtSpeed(const LineAtSpeed&) = delete;
    LineAtSpeed& operator=(const LineAtSpeed&) = delete;

    int fd() const { return slave_; }

private:
    int master_ = -1;
    int slave_ = -1;
};

// The test types, and while a test runs, a terminfo lookup that finds them
// first (and, where the test asks, nothing else).
class CapabilitiesFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        types_ = new CompiledTerminfo(std::string(paddedTypes) +
                                      std::string(testkit::awkwardTerminalTypes));
        empty_ = new CompiledTerminfo("");
    }
    static void TearDownTestSuite() {
        delete types_;
        delete empty_;
    }
    void SetUp() override { setenv("TERMINFO", types_->directory().c_str(), 1); }
    void TearDown() override {
        (void)unsetenv("TERMINFO");       // a valid name: it cannot fail
        (void)unsetenv("TERMINFO_DIRS");  // a valid name: it cannot fail
    }
    static void lookOnlyInAnEmptyDatabase() {
        (void)setenv("TERMINFO", empty_->directory().c_str(),
                     1);  // a valid name: only memory could fail it
        (void)setenv("TERMINFO_DIRS", empty_->directory().c_str(),
                     1);  // a valid name: only memory could fail it
    }

    // GoogleTest shares a suite's set-up only through static members.
    // NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): see above
    static CompiledTerminfo* types_;
    static CompiledTerminfo* empty_;
};

CompiledTerminfo* CapabilitiesFixture::types_ = nullptr;
CompiledTerminfo* CapabilitiesFixture::empty_ = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

struct PaddingCase {
    const char* type;
    speed_t speed;
    std::size_t padCount;
    char pad;

    friend std::ostream& operator<<(std::ostream& out, const PaddingCase& c) {
        return out << c.type << " at speed code " << c.speed;
    }
};

class Padding : public CapabilitiesFixture, public ::testing::WithParamInterface<PaddingCase> {};

// A 5 ms delay at 38,400 bit/s is 21 characters of nine bits.
TEST_P(Padding, IsSentOnlyWhereDueAsTheLineSpeedNeedsIt) {
    const PaddingCase& c = GetParam();
    const LineAtSpeed line(c.speed);
    std::string problem;
    const std::optional<TerminalCapabilities> caps =
        TerminalCapabilities::load(line.fd(), problem, c.type);
    ASSERT_TRUE(caps) << problem;
    std::string out;
    caps->putWith(out, caps->cursorAddress, 2, 3);
    EXPECT_EQ(out, "\x1b[3;4H" + std::string(c.padCount, c.pad));
}

INSTANTIATE_TEST_SUITE_P(Entries, Padding,
                         ::testing::Values(PaddingCase{"tmorph-pad", B38400, 21, '\0'},
                                           PaddingCase{"tmorph-pad", B9600, 5, '\0'},
                                           PaddingCase{"tmorph-pad-xon", B38400, 0, '\0'},
                                           PaddingCase{"tmorph-pad-pb", B4800, 0, '\0'},
                                           PaddingCase{"tmorph-pad-pb", B9600, 5, '\0'},
                                           PaddingCase{"tmorph-pad-pb", B19200, 10, '\0'},
                                           PaddingCase{"tmorph-pad-mandatory", B38400, 21, '\0'},
                                           PaddingCase{"tmorph-pad-char", B38400, 21, '\x7f'},
                                           PaddingCase{"tmorph-pad-tenths", B38400, 8, '\0'},
                                           PaddingCase{"vt100", B38400, 0, '\0'}),
                         [](const ::testing::TestParamInfo<PaddingCase>& testInfo) {
                             std::string name = testInfo.param.type;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name + "_" + std::to_string(testInfo.index);
                         });

// Without a pad character a delay is marked where it falls, each time its
// string is put, for the output channel to wait out as it writes: 5 ms,
// 50 tenths of a millisecond.
TEST_F(CapabilitiesFixture, WithoutAPadCharacterEachDelayIsMarkedWhereItFalls) {
    const LineAtSpeed line(B38400);
    std::string problem;
    const std::optional<TerminalCapabilities> caps =
        TerminalCapabilities::load(line.fd(), problem, "tmorph-pad-npc");
    ASSERT_TRUE(caps) << problem;
    EXPECT_TRUE(caps->marksDelays());
    std::string marked;
    DelayMark::append(marked, 50);
    ASSERT_EQ(DelayMark::tenthsAt(marked), 50);
    for (int time = 1; time <= 2; ++time) {
        std::string out;
        caps->putWith(out, caps->cursorAddress, 2, 3);
        EXPECT_EQ(out, "\x1b[3;4H" + marked) << "put " << time;
    }
}

// Each description pads by its own terminal's rule, in whichever order the
// descriptions were read: tmorph-pad wants 21 pad characters after its
// cursor address at 38,400 bit/s, tmorph-pad-xon (flow control) none.
TEST_F(CapabilitiesFixture, EachDescriptionPadsForItsOwnTerminalWhicheverWasReadLast) {
    const LineAtSpeed line(B38400);
    const std::string padded = "\x1b[3;4H" + std::string(21, '\0');
    const std::string unpadded = "\x1b[3;4H";
    for (const bool paddedFirst : {true, false}) {
        std::string problem;
        std::optional<TerminalCapabilities> pad;
        std::optional<TerminalCapabilities> xon;
        if (paddedFirst) pad = TerminalCapabilities::load(line.fd(), problem, "tmorph-pad");
        xon = TerminalCapabilities::load(line.fd(), problem, "tmorph-pad-xon");
        if (!paddedFirst) pad = TerminalCapabilities::load(line.fd(), problem, "tmorph-pad");
        ASSERT_TRUE(pad && xon) << problem;
        std::string out;
        pad->putWith(out, pad->cursorAddress, 2, 3);
        EXPECT_EQ(out, padded) << "tmorph-pad read " << (paddedFirst ? "first" : "last");
        out.clear();
        xon->putWith(out, xon->cursorAddress, 2, 3);
        EXPECT_EQ(out, unpadded) << "tmorph-pad read " << (paddedFirst ? "first" : "last");
    }
}

// Whatever gives the terminal back is held up by no delay longer than the
// bound: a show-cursor string with ten seconds of mandatory padding goes out
// during the show with as much of it as the drawing bounds allow (the
// longest padding, 4,096 pad characters, under a second at 38,400 bit/s),
// but in a restore, and in the restore built ahead for a fault, with 50 ms
// of them at most.
TEST_F(CapabilitiesFixture, RestoresCarryNoDelayLongerThanTheBound) {
    const LineAtSpeed line(B38400);
    std::string problem;
    const std::optional<TerminalCapabilities> caps =
        TerminalCapabilities::load(line.fd(), problem, "tmorph-slow-cnorm");
    ASSERT_TRUE(caps) << problem;
    const auto padCharacters = [](const std::string& bytes) {
        return std::count(bytes.begin(), bytes.end(), '\0');
    };
    const long bound = TerminalCapabilities::restoreDelayBound * 38400 / 9000;

    const GlyphEncoder glyphs = GlyphEncoder::utf8();
    TerminalRenderer renderer(*caps, glyphs, PictureColours::depthFor(*caps, {}));
    renderer.setTerminalSize(25, 80);
    TextScreen screen;
    screen.clear();  // hides the cursor
    std::string show;
    renderer.present(screen, show);
    screen.moveCursor(2, 1);
    screen.printLine("the cursor shown again, as after a pause");
    std::string out;
    caps->put(out, caps->cursorNormal);
    EXPECT_EQ(padCharacters(out), TerminalCapabilities::longestPadding);

    std::string restore;
    renderer.restore(screen, restore);
    EXPECT_NE(restore.find("\x1b[?25h"), std::string::npos);
    EXPECT_LE(padCharacters(restore), bound);
    EXPECT_NE(renderer.emergencyRestore().find("\x1b[?25h"), std::string::npos);
    EXPECT_LE(padCharacters(renderer.emergencyRestore()), bound);
}

// No entry makes a string long or a wait endless: a delay of hours at
// 115,200 bit/s is the longest padding, and two of 600 ms in one string last
// the drawing bound together, in pad characters (1,066 at 9,600 bit/s) as in
// marks.
TEST_F(CapabilitiesFixture, DelaysOfOneStringStayWithinTheDrawingBounds) {
    const auto padded = [](const char* type, speed_t speed) {
        const LineAtSpeed line(speed);
        std::string problem;
        const std::optional<TerminalCapabilities> caps =
            TerminalCapabilities::load(line.fd(), problem, type);
        if (!caps) throw std::runtime_error(problem);
        std::string out;
        caps->putWith(out, caps->cursorAddress, 2, 3);
        return out;
    };
    EXPECT_EQ(padded("tmorph-pad-long", B115200),
              "\x1b[3;4H" + std::string(TerminalCapabilities::longestPadding, '\0'));
    EXPECT_EQ(
        padded("tmorph-pad-many", B9600),
        "\x1b[3;4H" + std::string(TerminalCapabilities::drawingDelayBound * 9600 / 9000, '\0'));
    std::string marked = "\x1b[3;4H";
    DelayMark::append(marked, 6000);
    DelayMark::append(marked, 4000);
    EXPECT_EQ(padded("tmorph-pad-many-npc", B9600), marked);
}

// A string whose parameters are not the numbers the program gives is left
// out where the show can do without it; put with numbers, it gives nothing.
TEST_F(CapabilitiesFixture, StringsWithOtherParametersAreLeftOut) {
    const LineAtSpeed line(B38400);
    std::string problem;
    const std::optional<TerminalCapabilities> caps =
        TerminalCapabilities::load(line.fd(), problem, "tmorph-odd-parameters");
    ASSERT_TRUE(caps) << problem;
    EXPECT_EQ(caps->setForeground, nullptr);
    EXPECT_EQ(caps->columnAddress, nullptr);
    EXPECT_EQ(caps->deleteCharacters, nullptr);
    EXPECT_EQ(caps->cursorUpBy, nullptr);
    EXPECT_EQ(caps->cursorInvisible, nullptr);
    EXPECT_NE(caps->setBackground, nullptr);
    std::string out;
    caps->putWith(out, "\x1b[%p1%s;%p2%dH", 2, 3);
    caps->putWith(out, "\x1b[%p2%dG", 2);
    EXPECT_EQ(out, "");
}

TEST_F(CapabilitiesFixture, TypeTheDatabaseLacksGetsTheBuiltInXtermDescription) {
    lookOnlyInAnEmptyDatabase();
    const LineAtSpeed line(B38400);
    for (const char* type : {"xterm-kitty", "wezterm", "xterm-ghostty", "tmorph-unknown-type"}) {
        if (CompiledTerminfo::systemKnows(type)) continue;  // extra types installed
        std::string problem;
        const std::optional<TerminalCapabilities> caps =
            TerminalCapabilities::load(line.fd(), problem, type);
        ASSERT_TRUE(caps) << type << ": " << problem;
        EXPECT_TRUE(caps->builtIn) << type;
        std::string out;
        caps->putWith(out, caps->cursorAddress, 23, 0);
        caps->putWith(out, caps->changeScrollRegion, 0, 23);
        caps->putWith(out, caps->setBackground, 0);
        EXPECT_EQ(out, "\x1b[24;1H\x1b[1;24r\x1b[40m") << type;
        EXPECT_EQ(caps->colors, 8);
        EXPECT_TRUE(caps->autoRightMargin && caps->eatNewlineGlitch) << type;
        // Not every such terminal erases in the current colours.
        EXPECT_FALSE(caps->backColorErase) << type;
    }
}

TEST_F(CapabilitiesFixture, TypeTheDatabaseHasIsReadFromItsEntry) {
    const LineAtSpeed line(B38400);
    std::string problem;
    const std::optional<TerminalCapabilities> caps =
        TerminalCapabilities::load(line.fd(), problem, "xterm-256color");
    ASSERT_TRUE(caps) << problem;
    EXPECT_FALSE(caps->builtIn);
    EXPECT_EQ(caps->colors, 256);
    EXPECT_STREQ(caps->cursorNormal, "\x1b[?12l\x1b[?25h");
}

struct RefusedCase {
    const char* name;
    const char* type;
    const char* problem;

    friend std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
        return out << c.name;
    }
};

class Refused : public CapabilitiesFixture, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, TypeIsTurnedAwayWithItsReason) {
    const LineAtSpeed line(B38400);
    std::string problem;
    EXPECT_FALSE(TerminalCapabilities::load(line.fd(), problem, GetParam().type));
    EXPECT_EQ(problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Types, Refused,
    ::testing::Values(
        RefusedCase{"Empty", "", "TERM is set but empty"},
        RefusedCase{"Dumb", "dumb", "TERM=dumb lacks cup and csr"},
        RefusedCase{"NoScrollRegion", "tmorph-no-csr", "TERM=tmorph-no-csr lacks csr"},
        RefusedCase{"BlankInTheName", "xterm 256color",
                    "no terminfo entry for TERM=xterm 256color"},
        RefusedCase{"Hardcopy", "tmorph-paper", "TERM=tmorph-paper is a hardcopy terminal"},
        RefusedCase{"Generic", "tmorph-generic",
                    "TERM=tmorph-generic names no particular "
                    "terminal"},
        RefusedCase{"CursorAddressTakingAString", "tmorph-cup-string",
                    "the cup of TERM=tmorph-cup-string takes "
                    "other parameters than numbers, or more "
                    "than the show gives"},
        RefusedCase{"ScrollRegionTakingThree", "tmorph-csr-third",
                    "the csr of TERM=tmorph-csr-third takes "
                    "other parameters than numbers, or more "
                    "than the show gives"},
        RefusedCase{"BothTakingStrings", "tmorph-both-strings",
                    "the cup and csr of "
                    "TERM=tmorph-both-strings takes other "
                    "parameters than numbers, or more than "
                    "the show gives"}),
    testkit::CaseName());

}  // namespace
}  // namespace tmorph
