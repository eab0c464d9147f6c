#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tmorph {

// A pseudo-terminal whose far side is a recorder: a thread reads the master
// side all the time, so a writer on the slave side never blocks, and keeps
// every byte for replaying into an emulator afterwards.
//
// Bytes are taken between marks. mark() writes a fence byte after whatever
// has been written to the slave so far and waits until the reader has got
// there; it returns exactly what was written since the last mark, however
// the kernel split or delayed it. The fence is 0xFF, a byte
// that UTF-8 text and escape sequences never contain; it is neither counted
// nor recorded.
//
// The slave side is raw: no output processing changes what the writer wrote.
class CapturedTerminal {
public:
    CapturedTerminal(int rows, int columns);
    ~CapturedTerminal();
    CapturedTerminal(const CapturedTerminal&) = delete;
    CapturedTerminal& operator=(const CapturedTerminal&) = delete;

    int slave() const { return slave_; }

    // Writes all bytes to the slave side.
    void write(std::string_view bytes) const;
    // The bytes written to the slave since the previous mark.
    std::string mark();
    // Everything received, without fences. Stops the reader.
    std::string finish();

private:
    void readMaster();
    void received(const char* bytes, std::size_t count);

    int master_ = -1;
    int slave_ = -1;
    std::mutex mutex_;
    std::condition_variable fenceSeen_;
    std::string recording_;
    std::size_t fencesWritten_ = 0;
    std::size_t fencesRead_ = 0;
    // Where the recording stood at the last fence read, and at the last mark.
    std::size_t atLastFence_ = 0;
    std::size_t atLastMark_ = 0;
    bool stopping_ = false;
    bool readerGone_ = false;
    std::thread reader_;
};

}  // namespace tmorph
