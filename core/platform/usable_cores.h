// What the operating system lets this process run on, for sizing the row pool.
#pragma once

namespace tinct {

// The cores this process may run on: its CPU affinity, capped by a cgroup CPU quota where one
// is set; at least 1.
int UsableCores();

}  // namespace tinct
