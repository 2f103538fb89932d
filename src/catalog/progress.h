// SPDX-License-Identifier: GPL-3.0-or-later
// How long catalogue work tells its progress and learns that the user wants it stopped.
#pragma once

namespace catalog {

class Progress {
  public:
    virtual ~Progress() = default;
    virtual void start(int total) = 0;
    // `done` of the total are finished; false when the user asked to stop.
    virtual bool step(int done) = 0;
    virtual void finish() = 0;
};

// Progress that nobody watches.
class NoProgress final : public Progress {
  public:
    void start(int) override {}
    bool step(int) override { return true; }
    void finish() override {}
};

}  // namespace catalog
