// The progress-answer map (a four-entry table) and the defaults of the
// deprecated path's settings.
#include "prslv/optdef.h"

#include "cpub/sysenv.h"

// Supplies the stop code for a progress answer by table lookup, and fills a settings record with
// its defaults.
int32_t optdef_mapcallbackret(sysenvt *env, int32_t answer)
{
  static const int32_t stop[4] = {0, 3, 4, 5};
  SYSENV_ASSERT(env, answer >= 0 && answer <= 3);
  // The range is tested again so that the table is not indexed outside its four entries, whatever
  // the assertion does; such an answer gives 0, go on.
  return answer >= 0 && answer <= 3 ? stop[answer] : 0;
}

// The whole record is cleared before the defaults are set, so anything stored earlier, the name
// included, is lost. Call this before storing the task's own parameters.
void optdef_initsettings(optslvsettingst *sett)
{
  *sett = optslvsettingst{};
  sett->solveform = 0;
  sett->optimize = 1;
  sett->basis = 1;
  sett->bitolx = 1e-8;
  sett->bitols = 1e-8;
  sett->bitol3 = 1e-12;
  sett->bitol4 = 1e-12;
  sett->bitol5 = 1e-12;
  sett->bireltolpiv = 0.1;
  sett->biflag = 1;
  sett->bimaxiter = 10000;
  sett->biword1 = 0;
  sett->biword2 = 0;
  sett->maxiter = 200;
  sett->hloglevel = 1;
  sett->ordermethod = 0;
  sett->offcoltrh = 30;
  sett->tolpath = 1e-8;
  sett->tolrelgap = 1e-8;
  sett->tolpfeas = 1e-10;
  sett->toldfeas = 1e-10;
  sett->tolinfeas = 1e-8;
  sett->tolstepsize = 1e-10;
  sett->gammabase = 0.1;
  sett->tolrelstep = 0.9999;
  sett->startingpoint = 0;
  sett->maxnumcor = -1;
  sett->corband = 0.001;
  sett->scaling = 0;
  sett->fastaalp = 0.1;
  sett->presolveuse = 1;
  sett->presolveloglevel = 0;
  sett->presolvetolx = 1e-8;
  sett->presolvetols = 1e-8;
  sett->atruncatetol = 1e-14;
  sett->tolabslindep = 1e-6;
  sett->tolrellindep = 1e-10;
  sett->folding = 0;
  sett->presolvetol7 = 1e-8;
  sett->presolvetol8 = 0.1;
}
