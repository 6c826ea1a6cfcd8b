#pragma once
// Work spread over a few threads.
#include <cstddef>
#include <functional>

// Runs Work(i) for every i in [0, Count), each exactly once, on up to MaxThreads threads (the
// caller's among them; fewer when there is little work or few processors). Work must not
// touch what another index touches. Returns when every index is done; the first exception a
// Work raised is raised again here, and indices not yet started are then left out.
void ParallelFor(size_t Count, const std::function<void(size_t)>& Work, size_t MaxThreads = 8);
