#pragma once
// The exchange of ghost planes between the processes of a distributed run. Only the
// fields read across an x-plane travel: the magnetic update of plane I reads Ey and Ez
// of plane I+1, the electric update of plane I reads Hy and Hz of plane I-1. In the
// slabs those components exist only as their two split parts (Eyx + Eyz, ...), so both
// parts travel. With one process both exchanges do nothing.
namespace velmora {

// Each process's first owned plane of Ey, Ez (totals and parts) to the process before,
// into its ghost plane after its last: before the magnetic update, after the stimulus.
void exchangeElectricHalo();

// Each process's last owned plane of Hy, Hz to the process after, into its ghost plane
// before its first: after the magnetic update of that plane, before the electric update.
void exchangeMagneticHalo();

// Seconds this process spent in both exchanges since the start (packing, sending,
// waiting for the neighbours and unpacking).
double haloExchangeSeconds();

}  // namespace velmora
