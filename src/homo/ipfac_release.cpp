/*
 * Checks that the Cholesky object, the product set-ups and the kept Cholesky are already null;
 * nothing is released here.
 */
#include "cpub/sysenv.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacsetup.h"

void ipfac_freecholesky(ipfact *f) { SYSENV_ASSERT(f->env, f->chol == nullptr); }
void ipfac_freeproducts(ipfact *f) { SYSENV_ASSERT(f->env, f->aatsetup == nullptr && f->ng2prod == nullptr); }
void ipfacnextgen2_freekeptchol(ipfact *f, ipfacnextgen2t *r) { SYSENV_ASSERT(f->env, r->keptchol == nullptr); }
