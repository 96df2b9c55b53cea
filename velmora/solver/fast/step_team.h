#pragma once
// The threads of the fast time step: a team that stays alive between steps and waits by
// spinning a short while, then sleeping. On a machine that other busy processes share, a
// thread that waits must give its core to the threads still working; OpenMP's default
// waiting spins for milliseconds at every barrier and between parallel regions, and a
// step on a fixed count of all cores then crawls. Internal to the solver.

namespace velmora::fast {

// Runs work(member, team, context) on `team` threads, the caller as member 0, and returns
// when every member has returned. Not reentrant: work must not call runOnTeam.
void runOnTeam(int team, void (*work)(int member, int team, void* context), void* context);

// Called by every member of the running team: waits until all of them have called it.
void waitForTeam();

}  // namespace velmora::fast
