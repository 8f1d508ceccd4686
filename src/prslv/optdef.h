// The settings of the deprecated linear interior-point path with their
// defaults, and the map from the answer of an optimizer's progress function (0 go on, 1
// time limit, 2 ticks limit, 3 user stop) to the internal stop code that the
// optimizers, presolve and the dependency check return. An answer outside
// 0..3 is an internal error (assertion).
#ifndef ZOLMA_PRSLV_OPTDEF_H
#define ZOLMA_PRSLV_OPTDEF_H

#include <cstdint>

struct sysenvt;

// Answers 0, 1, 2, 3 give the stop codes 0, 3, 4, 5.
int32_t optdef_mapcallbackret(sysenvt *env, int32_t answer);

// The settings of the deprecated LP driver: the defaults below, then the
// task's parameters stored by the legacy entry. Fields the defaults leave
// alone (the entry always sets them) are zero.
struct optslvsettingst {
  char name[1024];    // statistics name, truncated to 1023 characters
  int32_t solveform;  // 0 free choice, 1 the primal, 2 the dual form
  int32_t optimize;   // 0: stop after presolve
  int32_t basis;      // basis identification: 0 never, 1 always, 2 no error, 3 if feasible
  int32_t biignorenumerror, biignoremaxiter;
  double bitolx, bitols;  // primal and dual tolerances of the basis identification
  double bitol3, bitol4;  // its relative primal and dual tolerances
  double bitol5;          // its smallest magnitude
  double bireltolpiv;     // relative pivot tolerance of its basis factor
  int32_t biflag;         // clean-up simplex: 1 primal, 2 dual, else the driver's choice
  int32_t bilogfreq, bimaxiter;
  int32_t biword1, biword2, biword3;
  int32_t numchunks;
  int32_t maxiter;      // iteration limit of the homogeneous iteration
  int32_t hloglevel;    // its log level
  int32_t ordermethod;  // 0 the default ordering, else 1 ... 5
  int32_t offcoltrh;
  int32_t timinglevel;
  double tolpath, tolrelgap, tolpfeas, toldfeas, tolinfeas, tolstepsize;
  double gammabase;  // centering weight
  int32_t reguuse;
  double tolrelstep;
  int32_t startingpoint;  // 0, 1 or 2
  int32_t maxnumcor;      // centrality correctors per iteration; negative: the iteration's choice
  double corband;         // band of the centrality correctors
  int32_t scaling;
  double fastaalp;
  int32_t presolveuse;  // nonzero: presolve first, postsolve the interior solution
  int64_t maxnumreductions;
  int32_t lindepuse, lindepnew, lindepabsworktrh, lindeprelworktrh;
  int32_t elimmaxnumtries, elimmaxfill;
  int32_t presolveloglevel;
  double presolvetolx;  // also the tolerance of crossing bounds
  double presolvetolprimalinfeas, presolvetols;
  double atruncatetol;
  double tolabslindep, tolrellindep;
  int32_t folding;  // stays 0 on this path
  double presolvetol7, presolvetol8;
  // The task's further settings the legacy entry stores with the record;
  // this path reads none of them: its clean-up simplex takes the basis
  // identification's limits and tolerances above, and the iteration has no
  // objective cut-offs or safeguard factors.
  double simtolx, simtols;  // the basis tolerances again, for a simplex part
  double bireltols;         // relative dual tolerance of a basis
  double simabstolpiv;      // absolute pivot tolerance of a simplex part
  int32_t ordergpnumseeds;
  double tolpsafe, toldsafe, tolmured;
  double htol1, htol2;  // two further tolerances of the iteration, 1e-10
  int32_t simprimalcrash, simlogfreq, simmaxiter, simprimalselection, simrefactorfreq;
  // The objective cut-offs as the task holds them (its own sense), each
  // with whether it is finite.
  int32_t lowerobjcutuse, upperobjcutuse;
  double lowerobjcut, upperobjcut;
  double foldingtoleq;
  int32_t optimizernotfree;  // 1 unless the optimizer choice is free
};

// The record's defaults.
void optdef_initsettings(optslvsettingst *sett);

#endif
