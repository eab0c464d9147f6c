// The show with standard output redirected to a file: every text in order,
// 13, 10 line ends, lines broken before a text that does not fit into 80
// columns, and the glyphs converted for the locale.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/terminal/GlyphEncoder.h"
#include "show/ShowText.h"
#include "testkit/ProgramPaths.h"
#include "testkit/RedirectedRun.h"
#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {
namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::size_t streamWidth = 80;

// Setting TMORPH_UPDATE_GOLDEN=1 makes the golden test write the file from
// the program's output instead of comparing; see tests/golden/README.md.
const std::filesystem::path goldenStream =
    std::filesystem::path(TMORPH_GOLDEN_DIR) / "stream-output.txt";

RedirectedRun runToFile(std::string locale) {
    ProgramLaunch launch = ProgramLaunch::of(paths::steppedProgram);
    launch.locale = std::move(locale);
    return RedirectedRun::of(launch);
}

std::string_view text(ShowText which) { return literalOf(which); }

std::string lines(std::initializer_list<std::string_view> texts) {
    std::string out;
    for (std::string_view line : texts) {
        out += line;
        out += lineEnd;
    }
    return out;
}

// The stream up to the memory ticker: the banner and "Reading ROM...".
std::string bannerPart() {
    using enum ShowText;
    return lines({text(maker), text(sharewareNotice), text(title), "", text(moreInformation), "",
                  text(patience), text(screenIsNormal), "", text(readingRom)});
}

// The stream from the end of the noise block's last line to the end.
std::string messagesPart() {
    using enum ShowText;
    const std::string firstType = std::string(text(processorType)) + std::string(text(old386));
    const std::string secondType = std::string(text(processorType)) + std::string(text(new486));
    const std::string messages = lines({"",
                                        text(readingBiosCmos),
                                        "",
                                        text(analyzing),
                                        "",
                                        text(testingRam),
                                        "",
                                        text(readingDos),
                                        "",
                                        text(coprocessorTest),
                                        "",
                                        text(addingEmulation),
                                        "",
                                        text(converting),
                                        "",
                                        text(writingChanges),
                                        "",
                                        text(testingSpeed),
                                        text(successful),
                                        "",
                                        firstType,
                                        "",
                                        text(modifyingCpu),
                                        "",
                                        secondType,
                                        "",
                                        text(conversionSuccessful),
                                        "",
                                        text(mathInstalled),
                                        text(cpuInstalled),
                                        text(coprocessorInstalled),
                                        "",
                                        text(done),
                                        text(enjoy),
                                        "",
                                        "",
                                        text(resetting)});
    return std::string(lineEnd) + messages;
}

std::size_t codePointsIn(std::string_view utf8) {
    std::size_t count = 0;
    for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Each code point above 127 becomes one "?".
std::string withQuestionMarks(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else if ((byte & 0xC0) != 0x80) {
            out += '?';
        }
    }
    return out;
}

TEST(StreamOutput, MatchesTheGoldenFile) {
    const RedirectedRun run = runToFile("C.UTF-8");
    ASSERT_EQ(run.status, WaitStatus::exited(0)) << run.errors;
    EXPECT_EQ(run.errors, "");

    const char* update = std::getenv("TMORPH_UPDATE_GOLDEN");
    if (update != nullptr && std::string_view(update) == "1") {
        std::ofstream(goldenStream, std::ios::binary | std::ios::trunc) << run.output;
        GTEST_SKIP() << "wrote " << goldenStream;
    }
    const std::string golden = TemporaryDirectory::read(goldenStream);
    ASSERT_FALSE(golden.empty()) << goldenStream << " is missing; TMORPH_UPDATE_GOLDEN=1 writes it";
    EXPECT_EQ(run.output, golden) << "if the change is meant, TMORPH_UPDATE_GOLDEN=1 rewrites "
                                  << goldenStream;
}

TEST(StreamOutput, CarriesTheScriptsTextsInOrder) {
    const RedirectedRun run = runToFile("C.UTF-8");
    ASSERT_EQ(run.status, WaitStatus::exited(0)) << run.errors;
    const std::string banner = bannerPart();
    const std::string messages = messagesPart();

    ASSERT_TRUE(run.output.starts_with(banner)) << run.output;
    ASSERT_TRUE(run.output.ends_with(messages)) << run.output;
    ASSERT_GE(run.output.size(), banner.size() + messages.size());
    // Between them: the ticker, "Reading RAM..." and the noise block.
    const std::string middle =
        run.output.substr(banner.size(), run.output.size() - banner.size() - messages.size());
    const std::string readingRam = std::string(text(ShowText::readingRam)) + std::string(lineEnd);
    EXPECT_NE(middle.find(readingRam), std::string::npos) << middle;
}

TEST(StreamOutput, EndsEveryLineWithCrLfAndKeepsLinesWithin80Columns) {
    const RedirectedRun run = runToFile("C.UTF-8");
    ASSERT_EQ(run.status, WaitStatus::exited(0)) << run.errors;
    ASSERT_TRUE(run.output.ends_with(lineEnd));
    std::size_t start = 0;
    int lineNumber = 1;
    for (std::size_t end = run.output.find(lineEnd); end != std::string::npos;
         start = end + lineEnd.size(), end = run.output.find(lineEnd, start), ++lineNumber) {
        const std::string_view line = std::string_view(run.output).substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos)
            << "line " << lineNumber << " holds a bare line end";
        EXPECT_LE(codePointsIn(line), streamWidth) << "line " << lineNumber << ": " << line;
    }
}

// Every text the script writes is ASCII; the glyphs above 127 that the ticker
// and the noise block write show as "?" where the locale cannot show them.
TEST(StreamOutput, PlainCLocaleGivesQuestionMarksForGlyphsItLacks) {
    const RedirectedRun utf8 = runToFile("C.UTF-8");
    const RedirectedRun plain = runToFile("C");
    ASSERT_EQ(utf8.status, WaitStatus::exited(0)) << utf8.errors;
    ASSERT_EQ(plain.status, WaitStatus::exited(0)) << plain.errors;
    EXPECT_EQ(plain.output, withQuestionMarks(utf8.output));
}

// A UTF-8 locale needs nothing of the locale itself: the glyphs come out as
// UTF-8 even where the named locale is not installed. Another character set
// goes through the locale, and one not installed falls back to plain C.
TEST(StreamOutput, GlyphsFollowTheCharacterSetTheLocaleNames) {
    const RedirectedRun utf8 = runToFile("C.UTF-8");
    ASSERT_EQ(utf8.status, WaitStatus::exited(0)) << utf8.errors;
    struct Case {
        const char* locale;
        bool unicode;
    };
    for (const Case c : {Case{"xx_XX.UTF-8", true}, Case{"xx_XX.utf8@euro", true},
                         Case{"xx_XX.ISO-8859-1", false}}) {
        const RedirectedRun run = runToFile(c.locale);
        ASSERT_EQ(run.status, WaitStatus::exited(0)) << c.locale << ": " << run.errors;
        EXPECT_EQ(run.output, c.unicode ? utf8.output : withQuestionMarks(utf8.output)) << c.locale;
    }
}

// Sets the three locale variables for one case and gives back what was there.
class LocaleVariables {
public:
    LocaleVariables(const char* all, const char* characterType, const char* language) {
        set("LC_ALL", all);
        set("LC_CTYPE", characterType);
        set("LANG", language);
    }
    ~LocaleVariables() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                (void)setenv(name.c_str(), value->c_str(),
                             1);  // a valid name: only memory could fail it
            } else {
                (void)unsetenv(name.c_str());  // a valid name: it cannot fail
            }
        }
    }
    LocaleVariables(const LocaleVariables&) = delete;
    LocaleVariables& operator=(const LocaleVariables&) = delete;

private:
    void set(const char* name, const char* value) {
        const char* before = std::getenv(name);
        saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        if (value != nullptr) {
            (void)setenv(name, value, 1);  // a valid name: only memory could fail it
        } else {
            (void)unsetenv(name);  // a valid name: it cannot fail
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(StreamOutput, EnvironmentNamesUtf8AsSetlocaleReadsTheVariables) {
    struct Case {
        const char* all;
        const char* characterType;
        const char* language;
        bool utf8;
    };
    const Case cases[] = {
        {"C.UTF-8", "C", "C", true},                   // LC_ALL comes first
        {"", "en_GB.utf8", "C", true},                 // an empty one counts as unset
        {nullptr, "C", "en_US.UTF-8", false},          // LC_CTYPE before LANG
        {nullptr, nullptr, "de_DE.UTF-8@euro", true},  // a modifier after the codeset
        {nullptr, nullptr, "de_DE@euro", false},       // no codeset named
        {nullptr, nullptr, "en_US.Utf8", true},        // any case, any punctuation
        {nullptr, nullptr, "en_US.ISO-8859-1", false},
        {nullptr, nullptr, "en_US.UTF-16", false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        const LocaleVariables scope(c.all, c.characterType, c.language);
        EXPECT_EQ(GlyphEncoder::environmentNamesUtf8(), c.utf8)
            << (c.all ? c.all : "-") << " " << (c.characterType ? c.characterType : "-") << " "
            << (c.language ? c.language : "-");
    }
}

class LocaleScope {
public:
    explicit LocaleScope(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
        if (std::setlocale(LC_CTYPE, name) == nullptr) throw std::runtime_error(name);
    }
    // The name came from setlocale itself: it takes it back.
    ~LocaleScope() { (void)std::setlocale(LC_CTYPE, saved_.c_str()); }

private:
    std::string saved_;
};

TEST(StreamOutput, GlyphsInPlainCAndUtf8Locales) {
    struct Case {
        std::uint8_t code;
        std::string_view utf8;
        std::string_view plain;
    };
    const Case cases[] = {
        {65, "A", "A"},        // ASCII passes as it is
        {127, "\u2302", "?"},  // the house
        {164, "\u00F1", "?"},  // the noise block's highest code
        {176, "\u2591", "?"},  // light shade
        {212, "\u2558", "?"},  // the ticker's highest code
    };
    const GlyphEncoder plain = [] {
        const LocaleScope scope("C");
        return GlyphEncoder::forCurrentLocale();
    }();
    const GlyphEncoder utf8 = [] {
        const LocaleScope scope("C.UTF-8");
        return GlyphEncoder::forCurrentLocale();
    }();
    for (const Case& c : cases) {
        EXPECT_EQ(utf8.encode(c.code), c.utf8) << "code " << int{c.code};
        EXPECT_EQ(plain.encode(c.code), c.plain) << "code " << int{c.code};
    }
}

}  // namespace
}  // namespace tmorph::testkit
