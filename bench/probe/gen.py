#!/usr/bin/env python3
# Writes the large probe instances into the current folder, seeded so that
# every run writes the same files: linear (random sparse, set covering,
# multicommodity flow on a grid, a production staircase, an infeasible flow),
# quadratic (a factor-model portfolio as a dense QP and in conic form, a
# Lasso), second-order cone (10^4 cones of size 3, one cone of size 10^5 with
# a known optimum, a robust least-squares fit), semidefinite (max-cut
# relaxations, also in SDPA form for csdp) and mixed-integer (knapsacks,
# facility location).
#
# usage: gen.py lp|qp|socp|sdp|mip
import random, sys, math

def mps(name, rows, cols, obj, rhs, bounds, integer=(), quad=None, ranges=None):
    # rows: list of (name, type N/L/G/E); cols: dict col -> list of (row, val) ; obj in cols via 'OBJ'
    with open(name + ('.qps' if quad else '.mps'), 'w') as f:
        f.write('NAME %s\nROWS\n N OBJ\n' % name)
        for r, t in rows:
            f.write(' %s %s\n' % (t, r))
        f.write('COLUMNS\n')
        inint = False
        for j, col in enumerate(cols):
            isint = j in integer
            if isint and not inint:
                f.write(' M%d \'MARKER\' \'INTORG\'\n' % j); inint = True
            if not isint and inint:
                f.write(' M%d \'MARKER\' \'INTEND\'\n' % j); inint = False
            if obj[j] != 0:
                f.write(' x%d OBJ %.12g\n' % (j, obj[j]))
            for r, v in col:
                f.write(' x%d r%d %.12g\n' % (j, r, v))
            if not col and obj[j] == 0:
                f.write(' x%d OBJ 0\n' % j)
        if inint:
            f.write(' MEND \'MARKER\' \'INTEND\'\n')
        f.write('RHS\n')
        for r, v in rhs:
            f.write(' RHS r%d %.12g\n' % (r, v))
        if ranges:
            f.write('RANGES\n')
            for r, v in ranges:
                f.write(' RNG r%d %.12g\n' % (r, v))
        f.write('BOUNDS\n')
        for j, (lo, up) in enumerate(bounds):
            if lo is None and up is None:
                f.write(' FR BND x%d\n' % j)
            elif lo == up:
                f.write(' FX BND x%d %.12g\n' % (j, lo))
            else:
                if lo is None: f.write(' MI BND x%d\n' % j)
                elif lo != 0: f.write(' LO BND x%d %.12g\n' % (j, lo))
                if up is not None: f.write(' UP BND x%d %.12g\n' % (j, up))
        if quad:
            f.write('QUADOBJ\n')
            for i, j, v in quad:  # lower triangle i>=j
                f.write(' x%d x%d %.12g\n' % (j, i, v))
        f.write('ENDATA\n')

def randlp(name, m, n, per, seed, infeas=False):
    R = random.Random(seed)
    cols = [[] for _ in range(n)]
    rowsacc = [0.0] * m
    x0 = [R.uniform(0, 10) for _ in range(n)]
    for j in range(n):
        for i in R.sample(range(m), per):
            v = R.uniform(-1, 1)
            cols[j].append((i, v)); rowsacc[i] += v * x0[j]
    rows = [('r%d' % i, 'G') for i in range(m)]
    rhs = [(i, rowsacc[i] - R.uniform(0, 1)) for i in range(m)]
    if infeas:
        # two rows forcing sum of a row's activity above and below
        i = 0
        rows.append(('r%d' % m, 'L'))
        for j, col in enumerate(cols):
            for (r, v) in col:
                if r == 0: col.append((m, v)); break
        rhs.append((m, rhs[0][1] - 5.0))
    obj = [R.uniform(-1, 1) for _ in range(n)]
    mps(name, rows, cols, obj, rhs, [(0, 10)] * n)

def setcover(name, m, n, per, seed):
    R = random.Random(seed)
    cols = [[] for _ in range(n)]
    for j in range(n):
        for i in R.sample(range(m), per): cols[j].append((i, 1.0))
    for i in range(m): cols[R.randrange(n)].append((i, 1.0))
    for c in cols:
        d = dict(c); c[:] = sorted(d.items())
    rows = [('r%d' % i, 'G') for i in range(m)]
    obj = [R.randint(1, 100) for _ in range(n)]
    mps(name, rows, cols, obj, [(i, 1.0) for i in range(m)], [(0, 1)] * n)

def mcf(name, g, K, seed, first=1):
    # first scales the first commodity's demand (400: past every cut's capacity)
    # grid g x g, arcs both directions, K commodities with random source/sink
    R = random.Random(seed)
    N = g * g; arcs = []
    for r in range(g):
        for c in range(g):
            u = r * g + c
            if c + 1 < g: arcs += [(u, u + 1), (u + 1, u)]
            if r + 1 < g: arcs += [(u, u + g), (u + g, u)]
    A = len(arcs)
    cost = [R.randint(1, 20) for _ in range(A)]
    cap = [R.randint(20, 60) for _ in range(A)]
    comm = []
    for k in range(K):
        s, t = R.sample(range(N), 2); comm.append((s, t, R.randint(5, 15) * (first if k == 0 else 1)))
    cols = []; obj = []
    # flow rows k*N + v (E), capacity rows K*N + a (L)
    for k in range(K):
        for a, (u, v) in enumerate(arcs):
            cols.append([(k * N + u, -1.0), (k * N + v, 1.0), (K * N + a, 1.0)])
            obj.append(cost[a])
    rows = [('r%d' % i, 'E') for i in range(K * N)] + [('r%d' % (K * N + a), 'L') for a in range(A)]
    rhs = []
    for k, (s, t, d) in enumerate(comm):
        rhs += [(k * N + s, -d), (k * N + t, d)]
    rhs += [(K * N + a, cap[a]) for a in range(A)]
    mps(name, rows, cols, obj, rhs, [(0, None)] * len(cols))

def staircase(name, P, T, seed):
    R = random.Random(seed)
    # vars p[i,t] (prod), s[i,t] (stock); rows bal[i,t]: s[i,t-1] + p[i,t] - s[i,t] = d ; cap[t]: sum a_i p[i,t] <= C
    cols = []; obj = []; bounds = []
    def bal(i, t): return i * T + t
    def capr(t): return P * T + t
    a = [R.uniform(0.5, 2) for _ in range(P)]
    d = [[R.uniform(0, 10) for t in range(T)] for i in range(P)]
    for i in range(P):
        for t in range(T):
            cols.append([(bal(i, t), 1.0), (capr(t), a[i])]); obj.append(R.uniform(1, 3)); bounds.append((0, None))
            c = [(bal(i, t), -1.0)]
            if t + 1 < T: c.append((bal(i, t + 1), 1.0))
            cols.append(c); obj.append(0.1); bounds.append((0, None))
    C = [sum(a[i] * d[i][t] for i in range(P)) * R.uniform(0.9, 1.3) for t in range(T)]
    # make feasible: cumulative capacity
    rows = [('r%d' % k, 'E') for k in range(P * T)] + [('r%d' % (P * T + t), 'L') for t in range(T)]
    rhs = [(bal(i, t), d[i][t]) for i in range(P) for t in range(T)]
    # ensure prefix feasibility by raising capacity
    cum = 0.0; need = 0.0
    for t in range(T):
        need += sum(a[i] * d[i][t] for i in range(P)); cum += C[t]
        if cum < need: C[t] += need - cum; cum = need
    rhs += [(capr(t), C[t]) for t in range(T)]
    mps(name, rows, cols, obj, rhs, bounds)

def knapsack(name, n, m, seed):
    R = random.Random(seed)
    w = [[R.randint(1, 1000) for _ in range(n)] for _ in range(m)]
    cols = [[(i, w[i][j]) for i in range(m)] for j in range(n)]
    obj = [-(sum(w[i][j] for i in range(m)) / m + R.randint(1, 500)) for j in range(n)]
    rhs = [(i, sum(w[i]) / 4) for i in range(m)]
    mps(name, [('r%d' % i, 'L') for i in range(m)], cols, obj, rhs, [(0, 1)] * n, integer=set(range(n)))

def facility(name, F, Cn, seed, binassign=False):
    R = random.Random(seed)
    fx = [(R.random(), R.random()) for _ in range(F)]
    cx = [(R.random(), R.random()) for _ in range(Cn)]
    dem = [R.randint(5, 35) for _ in range(Cn)]
    capf = [R.randint(10, 160) * 3 for _ in range(F)]
    # rows: assign c (E=1), link c,f (x_cf - y_f <= 0), cap f: sum dem x_cf - cap y_f <= 0
    cols = []; obj = []; integ = set()
    def link(c, f): return Cn + c * F + f
    def capr(f): return Cn + Cn * F + f
    for f in range(F):
        cols.append([(link(c, f), -1.0) for c in range(Cn)] + [(capr(f), -capf[f])]); obj.append(R.randint(300, 900)); integ.add(f)
    for c in range(Cn):
        for f in range(F):
            dist = math.hypot(fx[f][0] - cx[c][0], fx[f][1] - cx[c][1])
            j = len(cols)
            cols.append([(c, 1.0), (link(c, f), 1.0), (capr(f), dem[c])]); obj.append(round(dist * 100 * dem[c] / 10, 3))
            if binassign: integ.add(j)
    rows = [('r%d' % c, 'E') for c in range(Cn)] + [('r%d' % (Cn + k), 'L') for k in range(Cn * F + F)]
    rhs = [(c, 1.0) for c in range(Cn)]
    mps(name, rows, cols, obj, rhs, [(0, 1)] * len(cols), integer=integ)

def portfolio(name, n, k, seed):
    # min x' (F F' + D) x - mu' x  s.t. sum x = 1, x >= 0 ; QP (dense Q) and conic (factor) forms
    R = random.Random(seed)
    F = [[R.gauss(0, 1) / math.sqrt(k) for _ in range(k)] for _ in range(n)]
    D = [R.uniform(0.01, 0.1) for _ in range(n)]
    mu = [R.uniform(0, 0.5) for _ in range(n)]
    gam = 1.0
    quad = []
    for i in (range(n) if n <= 5000 else []):
        Fi = F[i]
        for j in range(i + 1):
            Fj = F[j]
            v = 2 * gam * sum(a * b for a, b in zip(Fi, Fj)) + (2 * gam * D[i] if i == j else 0)
            quad.append((i, j, v))
    cols = [[(0, 1.0)] for _ in range(n)]
    if n <= 5000: mps(name + '_qp', [('r0', 'E')], cols, [-m for m in mu], [(0, 1.0)], [(0, None)] * n, quad=quad)
    # conic: vars x (n), y (k), z (n) with y = F'x, z_i = sqrt(D_i) x_i, t : (0.5, t, y, z) in rotated cone -> t >= |y|^2+|z|^2
    # CBF: var order x(0..n-1), t(n), y(n+1..n+k), z(n+k+1 .. n+k+n)
    nv = n + 1 + k + n
    with open(name + '_con.cbf', 'w') as f:
        f.write('VER\n3\n\nOBJSENSE\nMIN\n\n')
        f.write('VAR\n%d 3\nL+ %d\nF 1\nF %d\n\n' % (nv, n, k + n))
        # constraints: sum x -1 = 0 (1), y - F'x = 0 (k), z - sqrt(D) x = 0 (n), QR: (0.5, t, y, z) (2 + k + n)
        m = 1 + k + n + 2 + k + n
        f.write('CON\n%d 2\nL= %d\nQR %d\n\n' % (m, 1 + k + n, 2 + k + n))
        f.write('OBJACOORD\n%d\n' % (n + 1))
        for i in range(n): f.write('%d %.12g\n' % (i, -mu[i]))
        f.write('%d %.12g\n\n' % (n, gam))
        ent = []
        for i in range(n): ent.append((0, i, 1.0))
        for j in range(k):
            ent.append((1 + j, n + 1 + j, 1.0))
            for i in range(n): ent.append((1 + j, i, -F[i][j]))
        for i in range(n):
            ent.append((1 + k + i, n + 1 + k + i, 1.0)); ent.append((1 + k + i, i, -math.sqrt(D[i])))
        base = 1 + k + n
        ent.append((base + 1, n, 1.0))
        for j in range(k + n): ent.append((base + 2 + j, n + 1 + j, 1.0))
        f.write('ACOORD\n%d\n' % len(ent))
        for e in ent: f.write('%d %d %.12g\n' % e)
        f.write('\nBCOORD\n2\n0 -1\n%d 0.5\n' % base)

def lasso(name, m, n, per, lam, seed):
    # min |r|^2 + lam sum(u+v) s.t. A(u - v) - r = b, u,v >= 0, r free.  vars u(n) v(n) r(m)
    R = random.Random(seed)
    colsA = [[(i, R.gauss(0, 1)) for i in R.sample(range(m), per)] for j in range(n)]
    xt = [R.gauss(0, 1) if R.random() < 0.05 else 0.0 for _ in range(n)]
    b = [R.gauss(0, 0.1) for _ in range(m)]
    for j in range(n):
        for i, v in colsA[j]: b[i] += v * xt[j]
    cols = colsA + [[(i, -v) for i, v in c] for c in colsA] + [[(i, -1.0)] for i in range(m)]
    obj = [lam] * (2 * n) + [0.0] * m
    quad = [(2 * n + i, 2 * n + i, 2.0) for i in range(m)]
    mps(name, [('r%d' % i, 'E') for i in range(m)], cols, obj, [(i, b[i]) for i in range(m)],
        [(0, None)] * (2 * n) + [(None, None)] * m, quad=quad)

def cbf_socp_small(name, ncones, seed):
    # min sum t_i  s.t. (t_i, x_i - a_i) in Q3, x_i in R^2, sum_i x_i = 0 (2 rows), x_i lower bounds
    R = random.Random(seed)
    a = [(R.gauss(0, 1), R.gauss(0, 1)) for _ in range(ncones)]
    nv = 3 * ncones  # per cone: t, x1, x2
    with open(name + '.cbf', 'w') as f:
        f.write('VER\n3\n\nOBJSENSE\nMIN\n\nVAR\n%d 1\nF %d\n\n' % (nv, nv))
        f.write('CON\n%d %d\nL= 2\n' % (2 + 3 * ncones, 1 + ncones))
        for _ in range(ncones): f.write('Q 3\n')
        f.write('\nOBJACOORD\n%d\n' % ncones)
        for i in range(ncones): f.write('%d 1\n' % (3 * i))
        f.write('\nACOORD\n%d\n' % (5 * ncones))
        for i in range(ncones):
            f.write('0 %d 1\n1 %d 1\n' % (3 * i + 1, 3 * i + 2))
        for i in range(ncones):
            r = 2 + 3 * i
            f.write('%d %d 1\n%d %d 1\n%d %d 1\n' % (r, 3 * i, r + 1, 3 * i + 1, r + 2, 3 * i + 2))
        f.write('\nBCOORD\n%d\n' % (2 * ncones))
        for i in range(ncones):
            r = 2 + 3 * i
            f.write('%d %.12g\n%d %.12g\n' % (r + 1, -a[i][0], r + 2, -a[i][1]))
    return a

def cbf_socp_huge(name, n, seed):
    # min t s.t. (t, x - a) in Q^{n+1}, sum x = 1 ; optimum |sum a - 1| / sqrt(n)
    R = random.Random(seed)
    a = [R.gauss(0, 1) for _ in range(n)]
    with open(name + '.cbf', 'w') as f:
        f.write('VER\n3\n\nOBJSENSE\nMIN\n\nVAR\n%d 1\nF %d\n\n' % (n + 1, n + 1))
        f.write('CON\n%d 2\nL= 1\nQ %d\n\n' % (n + 2, n + 1))
        f.write('OBJACOORD\n1\n0 1\n\n')
        f.write('ACOORD\n%d\n' % (2 * n + 1))
        for i in range(n): f.write('0 %d 1\n' % (i + 1))
        f.write('1 0 1\n')
        for i in range(n): f.write('%d %d 1\n' % (2 + i, i + 1))
        f.write('\nBCOORD\n%d\n0 -1\n' % (n + 1))
        for i in range(n): f.write('%d %.12g\n' % (2 + i, -a[i]))
    return abs(sum(a) - 1) / math.sqrt(n)

def robustls(name, m, n, seed):
    # min |A x - b|_2 + rho |x|_2 : vars t, s, x ; (t, Ax - b) in Q, (s, x) in Q ; obj t + rho s
    R = random.Random(seed)
    A = [[R.gauss(0, 1) for _ in range(n)] for _ in range(m)]
    b = [R.gauss(0, 1) for _ in range(m)]
    rho = 0.5
    nv = 2 + n
    with open(name + '.cbf', 'w') as f:
        f.write('VER\n3\n\nOBJSENSE\nMIN\n\nVAR\n%d 1\nF %d\n\n' % (nv, nv))
        f.write('CON\n%d 2\nQ %d\nQ %d\n\n' % (m + 1 + n + 1, m + 1, n + 1))
        f.write('OBJACOORD\n2\n0 1\n1 %g\n\n' % rho)
        ent = [(0, 0, 1.0)]
        for i in range(m):
            for j in range(n): ent.append((1 + i, 2 + j, A[i][j]))
        ent.append((m + 1, 1, 1.0))
        for j in range(n): ent.append((m + 2 + j, 2 + j, 1.0))
        f.write('ACOORD\n%d\n' % len(ent))
        for e in ent: f.write('%d %d %.12g\n' % e)
        f.write('\nBCOORD\n%d\n' % m)
        for i in range(m): f.write('%d %.12g\n' % (1 + i, -b[i]))

def maxcut(name, n, p, seed):
    R = random.Random(seed)
    edges = [(i, j, 1.0) for i in range(n) for j in range(i) if R.random() < p]
    L = {}
    for i, j, w in edges:
        L[(i, i)] = L.get((i, i), 0) + w; L[(j, j)] = L.get((j, j), 0) + w; L[(i, j)] = L.get((i, j), 0) - w
    with open(name + '.cbf', 'w') as f:
        f.write('VER\n3\n\nOBJSENSE\nMAX\n\nPSDVAR\n1\n%d\n\n' % n)
        f.write('CON\n%d 1\nL= %d\n\n' % (n, n))
        f.write('OBJFCOORD\n%d\n' % len(L))
        for (i, j), v in sorted(L.items()): f.write('0 %d %d %.12g\n' % (i, j, v / 4))
        f.write('\nFCOORD\n%d\n' % n)
        for i in range(n): f.write('%d 0 %d %d 1\n' % (i, i, i))
        f.write('\nBCOORD\n%d\n' % n)
        for i in range(n): f.write('%d -1\n' % i)
    with open(name + '.dat-s', 'w') as f:
        f.write('%d\n1\n%d\n' % (n, n))
        f.write(' '.join(['1'] * n) + '\n')
        for (i, j), v in sorted(L.items()): f.write('0 1 %d %d %.12g\n' % (j + 1, i + 1, v / 4))
        for i in range(n): f.write('%d 1 %d %d 1\n' % (i + 1, i + 1, i + 1))

if __name__ == '__main__':
    what = sys.argv[1]
    if what == 'lp':
        randlp('rlp_1e5', 5000, 10000, 10, 1)
        randlp('rlp_1e6', 50000, 100000, 10, 2)
        randlp('rlp_2e6', 100000, 200000, 10, 3)
        randlp('rlp_inf_1e6', 50000, 100000, 10, 4, infeas=True)
        setcover('scov_1e6', 20000, 100000, 10, 5)
        mcf('mcf_g30k50', 30, 50, 6)
        mcf('mcf_inf', 30, 50, 6, first=400)
        staircase('stair_200x500', 200, 500, 7)
    elif what == 'qp':
        portfolio('port2000', 2000, 50, 8)
        portfolio('port20000', 20000, 50, 18)  # conic form only
        lasso('lasso_1e3x2e4', 1000, 20000, 10, 1.0, 9)
    elif what == 'socp':
        cbf_socp_small('small3_1e4', 10000, 10)
        print('huge optimum', cbf_socp_huge('hugecone_1e5', 100000, 11))
        robustls('rls_500x200', 500, 200, 12)
        robustls('rls_2000x1000', 2000, 1000, 19)
    elif what == 'sdp':
        for n in (100, 200, 400, 800): maxcut('maxcut%d' % n, n, 0.1, n)
    elif what == 'mip':
        knapsack('mknap_1000x5', 1000, 5, 13)
        knapsack('mknap_10000x5', 10000, 5, 17)
        facility('cfl_100x100', 100, 100, 14)
        facility('cfl_50x100_bin', 50, 100, 15, binassign=True)
        facility('cfl_100x100_bin', 100, 100, 16, binassign=True)
