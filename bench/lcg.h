// The benchmarks' pseudo-random sequence: the same on every run, and the one the peer scripts
// (bench/drawing/pillow_peer.py) draw from.
#ifndef BENCH_LCG_H
#define BENCH_LCG_H

struct Lcg {
  unsigned long long s = 12345;
  // A number in 0..n-1.
  int next(int n) {
    s = (s * 6364136223846793005ULL + 1442695040888963407ULL) & 0xFFFFFFFFFFFFULL;
    return static_cast<int>((s >> 16) % static_cast<unsigned long long>(n));
  }
};

#endif
