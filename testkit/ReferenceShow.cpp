/*
 * Steps through the show once, keeps the picture taken at each pause, and compares another run's
 * picture with the one kept for the same pause. The first call of standard() does the stepping,
 * and later calls hand out the same object. differencesAt() recolours the kept picture to the
 * depth the other run was drawn in, compares it row by row and cell by cell, and then compares the
 * cursor.
 */
#include "testkit/ReferenceShow.h"

#include <algorithm>
#include <stdexcept>

#include "testkit/ProgramPaths.h"
#include "testkit/ShowColours.h"
#include "testkit/ShowSession.h"

namespace tmorph::testkit {

namespace {

std::vector<ScreenPicture> stepThroughTheShow() {
    ShowSession session(ProgramLaunch::of(paths::steppedProgram),
                        {ReferenceShow::rows, ReferenceShow::columns});
    std::vector<ScreenPicture> pictures;
    while (std::optional<ShowSession::Stop> stop = session.stepToNextPause()) {
        pictures.push_back(std::move(stop->picture));
    }
    // Checked before the pictures are handed out: a show that failed part way would otherwise
    // leave a short list that passes for a whole show.
    const WaitStatus status = session.waitForExit();
    if (status != WaitStatus::exited(0)) {
        throw std::runtime_error("ReferenceShow: the undisturbed show ended with " +
                                 status.describe());
    }
    return pictures;
}

bool holds(const ScreenPicture& picture, int row, int column) {
    return row <= picture.rows() && column <= picture.columns();
}

// Where only the actual picture has a cell, it must be blank, in the
// terminal's own colours.
bool sameCell(const ScreenPicture& expected, const ScreenPicture& actual, int row, int column) {
    const bool inExpected = holds(expected, row, column);
    const bool inActual = holds(actual, row, column);
    if (inExpected && inActual) return expected.cell(row, column) == actual.cell(row, column);
    if (inActual) return actual.cell(row, column) == ScreenPicture::Cell{};
    // Actual lacks this cell, so a picture that is too small differs even where a blank was
    // expected. A place outside both counts as equal: with 25 rows of 80 expected and 30 rows of
    // 70 actual, row 28, column 75 is in neither.
    return !inExpected;
}

bool sameRow(const ScreenPicture& expected, const ScreenPicture& actual, int row) {
    const int columns = std::max(expected.columns(), actual.columns());
    for (int column = 1; column <= columns; ++column) {
        if (!sameCell(expected, actual, row, column)) return false;
    }
    return true;
}

}  // namespace

const ReferenceShow& ReferenceShow::standard() {
    // When the stepping throws, the static stays uninitialised and the next call steps the show
    // again.
    static const ReferenceShow show(stepThroughTheShow());
    return show;
}

const ScreenPicture& ReferenceShow::atPause(int pause) const {
    // Must come before the cast below, which would turn pause 0 into a huge index.
    if (pause < 1 || pause > pauses()) {
        throw std::out_of_range("ReferenceShow: no pause " + std::to_string(pause));
    }
    return pictures_[static_cast<std::size_t>(pause - 1)];
}

std::string ReferenceShow::differencesAt(int pause, const ScreenPicture& actual,
                                         PictureColours::Depth drawnIn) const {
    const ScreenPicture expected =
        ShowColours::recoloured(atPause(pause), ShowColours::at(colours), ShowColours::at(drawnIn));
    std::string differences;
    const int rowCount = std::max(expected.rows(), actual.rows());
    for (int row = 1; row <= rowCount; ++row) {
        if (!sameRow(expected, actual, row)) {
            differences += "row " + std::to_string(row) + " differs (characters or colours)\n";
        }
    }
    if (actual.cursorVisible != expected.cursorVisible) {
        differences += std::string("the cursor should be ") +
                       (expected.cursorVisible ? "visible" : "hidden") + "\n";
    } else if (expected.cursorVisible && (actual.cursorRow != expected.cursorRow ||
                                          actual.cursorColumn != expected.cursorColumn)) {
        differences += "the cursor should be at row " + std::to_string(expected.cursorRow) +
                       ", column " + std::to_string(expected.cursorColumn) + "\n";
    }
    if (differences.empty()) return differences;
    return "at pause " + std::to_string(pause) + ":\n" + differences + "expected:\n" +
           expected.dump() + "actual:\n" + actual.dump();
}

}  // namespace tmorph::testkit
