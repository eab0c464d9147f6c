/*
 * Turns a list of timed screen pictures into one looping SVG. The pictures are checked first,
 * since the later steps rely on there being at least one, in rising time order and of equal size.
 * Each picture is then cut into row texts and a cursor, and equal pieces from different pictures
 * share one element that gathers the intervals in which it shows. At the end each element is
 * written once, hidden by default, with timers that hang on a single clock element, so restarting
 * that clock replays the whole image.
 */
#include "tools/animator/SvgAnimation.h"

#include <cstddef>
#include <map>
#include <stdexcept>

#include "testkit/SvgPicture.h"

namespace tmorph::testkit {

namespace {

using Time = SvgAnimation::Time;

struct Interval {
    // Intervals of successive pictures touch: the end of one is exactly the begin of the next,
    // which is what lets Elements join them.
    Time begin;
    Time end;
};

// One element of the image: its opening (with what it draws) and its end,
// and when it is shown.
struct Element {
    // Left open, because shownElement puts the timers inside the element before adding the
    // closing.
    std::string opening;
    std::string closing;
    std::vector<Interval> shown;
};

// The elements in the order they first show, each found by its opening.
class Elements {
public:
    void show(const std::string& opening, std::string_view closing, Interval interval) {
        // The size before the push is the position the new element will get; for a known opening
        // the stored position stays as it was.
        const auto [found, added] = index_.try_emplace(opening, elements_.size());
        if (added) elements_.push_back({opening, std::string(closing), {}});
        std::vector<Interval>& shown = elements_[found->second].shown;
        // A row unchanged in pictures at 0 s, 1 s and 2 s grows one interval instead of collecting
        // three; a row that went away and came back gets a second interval.
        if (!shown.empty() && shown.back().end == interval.begin) {
            shown.back().end = interval.end;
        } else {
            shown.push_back(interval);
        }
    }

    const std::vector<Element>& all() const { return elements_; }

private:
    // Holds positions, not pointers, because elements_ may move its contents as it grows.
    std::map<std::string, std::size_t> index_;
    std::vector<Element> elements_;
};

void checkFrames(const std::vector<SvgAnimation::Frame>& frames) {
    if (frames.empty()) throw std::invalid_argument("SvgAnimation: no pictures");
    // Just below zero, so that a first picture at time 0 passes.
    Time previous = Time(-1);
    for (const SvgAnimation::Frame& frame : frames) {
        if (frame.time <= previous) {
            throw std::invalid_argument("SvgAnimation: the picture at " +
                                        SvgAnimation::seconds(frame.time) +
                                        " s does not come after the one before");
        }
        // The image is opened with the first picture's size, so the others have to match it.
        if (frame.picture.rows() != frames.front().picture.rows() ||
            frame.picture.columns() != frames.front().picture.columns()) {
            throw std::invalid_argument("SvgAnimation: the picture at " +
                                        SvgAnimation::seconds(frame.time) +
                                        " s is not of the first one's size");
        }
        SvgPicture::checkColours(frame.picture);
        previous = frame.time;
    }
}

// The row's text from its first to its last cell that is not blank, drawn
// in place; nothing for a blank row, which the black background shows.
std::string rowOpening(const ScreenPicture& picture, int row) {
    // Cells count from 1. In a blank row of 80 columns first runs up to 81 while last stays 80,
    // which the check below catches.
    int first = 1;
    int last = picture.columns();
    while (first <= last && picture.character(row, first) == U' ') ++first;
    while (last >= first && picture.character(row, last) == U' ') --last;
    if (first > last) return "";
    std::string opening =
        "<text xml:space=\"preserve\" " + SvgPicture::cellPlaces(row, first, last) + ">";
    for (int column = first; column <= last; ++column) {
        opening += SvgPicture::escaped(picture.character(row, column));
    }
    return opening;
}

std::string cursorOpening(const ScreenPicture& picture) {
    if (!picture.cursorVisible) return "";
    return "<rect x=\"" + std::to_string((picture.cursorColumn - 1) * SvgPicture::cellWidth) +
           "\" y=\"" +
           std::to_string((picture.cursorRow - 1) * SvgPicture::cellHeight +
                          SvgAnimation::cursorTop) +
           "\" width=\"" + std::to_string(SvgPicture::cellWidth) + "\" height=\"" +
           std::to_string(SvgAnimation::cursorHeight) + "\">" +
           "<animate attributeName=\"opacity\" values=\"1;0\" calcMode=\"discrete\" dur=\"1s\" "
           "repeatCount=\"indefinite\"/>";
}

Elements elementsOf(const std::vector<SvgAnimation::Frame>& frames, Time length) {
    Elements elements;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const ScreenPicture& picture = frames[i].picture;
        // A picture lasts until the next one begins; the last has no successor and lasts until the
        // clock's end.
        const Interval interval{frames[i].time,
                                i + 1 < frames.size() ? frames[i + 1].time : length};
        for (int row = 1; row <= picture.rows(); ++row) {
            const std::string opening = rowOpening(picture, row);
            if (!opening.empty()) elements.show(opening, "</text>\n", interval);
        }
        const std::string cursor = cursorOpening(picture);
        if (!cursor.empty()) elements.show(cursor, "</rect>\n", interval);
    }
    return elements;
}

// The moment as an offset from the clock's start.
std::string clockBegin(Time time) {
    std::string begin = std::string(SvgAnimation::clockId) + ".begin";
    // The start itself needs no offset; 1.5 s in gives "+1.5s" after the clock's begin.
    if (time > Time(0)) {
        begin += '+';
        begin += SvgAnimation::seconds(time);
        begin += 's';
    }
    return begin;
}

std::string shownElement(const Element& element) {
    std::string out = element.opening;
    for (const Interval& interval : element.shown) {
        out += "<set attributeName=\"visibility\" to=\"visible\" begin=\"";
        out += clockBegin(interval.begin);
        out += "\" dur=\"" + SvgAnimation::seconds(interval.end - interval.begin) + "s\"/>";
    }
    return out + element.closing;
}

}  // namespace

std::string SvgAnimation::seconds(Time time) {
    constexpr long long perSecond = 1'000'000;
    const long long micros = time.count();
    std::string text = std::to_string(micros / perSecond);
    long long fraction = micros % perSecond;
    if (fraction == 0) return text;
    text += '.';
    // Writes digits until nothing is left, so there are no trailing zeros: 1'050'000 leaves
    // 50'000, which gives 0, then 5, hence "1.05".
    for (long long place = perSecond / 10; fraction != 0; place /= 10) {
        text += static_cast<char>('0' + fraction / place);
        fraction %= place;
    }
    return text;
}

std::string SvgAnimation::of(const std::vector<Frame>& frames, std::string_view title) {
    checkFrames(frames);
    const Time length = frames.back().time + holdAtTheEnd;
    const ScreenPicture& first = frames.front().picture;
    std::string out = SvgPicture::opening(first.rows(), first.columns(), title);
    // The clock draws nothing and keeps opacity at 1; it begins at 0 s and again whenever it ends,
    // which makes the loop.
    out += "<animate id=\"" + std::string(clockId) +
           "\" attributeName=\"opacity\" values=\"1\" dur=\"" + seconds(length) +
           "s\" begin=\"0s;" + std::string(clockId) + ".end\"/>\n";
    // Everything is hidden but while its set elements show it.
    out += "<g visibility=\"hidden\">\n";
    const Elements elements = elementsOf(frames, length);
    for (const Element& element : elements.all()) out += shownElement(element);
    out += "</g>\n";
    out += SvgPicture::closing;
    return out;
}

}  // namespace tmorph::testkit
