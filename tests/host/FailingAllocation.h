// Makes nothrow array allocations fail on demand, to drive the paths on which a host buffer
// cannot be allocated. The test executable replaces the array forms of operator new and
// delete for this; everything else allocates as usual.
#pragma once

namespace testalloc {

// While alive, the next `count` nothrow array allocations (new (std::nothrow) T[n]) fail.
class FailingNothrowArrays {
  public:
    explicit FailingNothrowArrays(int count);
    ~FailingNothrowArrays();
    FailingNothrowArrays(const FailingNothrowArrays &) = delete;
    FailingNothrowArrays &operator=(const FailingNothrowArrays &) = delete;
    // Allocations refused so far.
    int Refused() const;
};

} // namespace testalloc
