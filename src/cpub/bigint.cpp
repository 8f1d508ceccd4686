// Exact work counter (see bigint.h): magnitudes in base 65536, sign and state
// kept apart. Additions carry limb by limb; products are sums of shifted
// partial products; division is schoolbook long division with trial digits
// that never exceed the true digit.
#include "cpub/bigint.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kBase = 65536;
constexpr uint32_t kLimbMask = kBase - 1;

void normalize(bigint *x)
{
  while (x->count > 0 && x->limbs[x->count - 1] == 0) --x->count;
  if (x->count == 0) x->sign = 1;
}

// Applies the error and NaN rules of two operands to x; true when they decide
// the result.
bool special_state(bigint *x, int32_t a, int32_t b)
{
  if (a == BIGINT_ERROR || b == BIGINT_ERROR) {
    x->state = BIGINT_ERROR;
    return true;
  }
  if (a == BIGINT_NAN || b == BIGINT_NAN) {
    x->state = BIGINT_NAN;
    return true;
  }
  return false;
}

int32_t compare_magnitude(const bigint &a, const bigint &b)
{
  if (a.count != b.count) return a.count > b.count ? 1 : -1;
  for (int32_t i = a.count - 1; i >= 0; --i)
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] > b.limbs[i] ? 1 : -1;
  return 0;
}

// |x| += |y|; a carry out of the sixteenth limb makes x infinite.
void add_magnitude(bigint *x, const bigint &y)
{
  for (int32_t i = x->count; i < y.count; ++i) x->limbs[i] = 0;
  if (x->count < y.count) x->count = y.count;
  uint32_t carry = 0;
  int32_t i = 0;
  for (; i < y.count; ++i) {
    uint32_t s = x->limbs[i] + y.limbs[i] + carry;
    x->limbs[i] = s & kLimbMask;
    carry = s >> 16;
  }
  for (; carry && i < x->count; ++i) {
    uint32_t s = x->limbs[i] + carry;
    x->limbs[i] = s & kLimbMask;
    carry = s >> 16;
  }
  if (!carry) return;
  if (x->count == BIGINT_LIMBS) {
    x->state = BIGINT_INFINITE;
    return;
  }
  x->limbs[x->count++] = 1;
}

// |x| = |big| - |small| for |big| >= |small|.
void subtract_magnitude(bigint *x, const bigint &big, const bigint &small)
{
  int32_t borrow = 0;
  for (int32_t i = 0; i < big.count; ++i) {
    int32_t d = static_cast<int32_t>(big.limbs[i]) - borrow -
                (i < small.count ? static_cast<int32_t>(small.limbs[i]) : 0);
    borrow = d < 0;
    x->limbs[i] = static_cast<uint32_t>(d + (borrow ? static_cast<int32_t>(kBase) : 0));
  }
  x->count = big.count;
  normalize(x);
}

// |x| * limb shifted up by shift limbs, or infinite when that needs more
// than sixteen limbs.
bigint partial_product(const bigint &x, uint32_t limb, int32_t shift)
{
  bigint p;
  bigint_zero(&p);
  uint32_t carry = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < x.count || carry; ++i, ++n) {
    uint32_t v = carry + (i < x.count ? x.limbs[i] * limb : 0);
    if (shift + n >= BIGINT_LIMBS) {
      p.state = BIGINT_INFINITE;
      p.count = BIGINT_LIMBS;
      return p;
    }
    p.limbs[shift + n] = v & kLimbMask;
    carry = v >> 16;
  }
  for (int32_t i = 0; i < shift && i < BIGINT_LIMBS; ++i) p.limbs[i] = 0;
  p.count = static_cast<int16_t>(shift + n);
  normalize(&p);
  return p;
}

uint64_t top_limbs(const bigint &x, int32_t from)
{
  uint64_t v = 0;
  for (int32_t i = x.count - 1; i >= from; --i) v = v * kBase + x.limbs[i];
  return v;
}

// The next trial digit t and its limb position for r >= d: t * d * B^pos <= r
// and 1 <= t < B. The top two limbs of d (plus one when d has more limbs) bound
// d from above; the top limbs of r at the matching position bound r from below.
void trial_digit(const bigint &r, const bigint &d, uint32_t *t, int32_t *pos)
{
  int32_t dl = d.count < 2 ? d.count : 2;
  uint64_t dtop = top_limbs(d, d.count - dl);
  uint64_t divisor = dtop + (d.count > dl ? 1 : 0);
  int32_t shift = r.count - d.count;
  uint64_t rtop = top_limbs(r, r.count - dl);
  if (rtop >= divisor) {
    *t = static_cast<uint32_t>(rtop / divisor);
    *pos = shift;
  } else if (shift == 0) {
    *t = 1;  // equal top limbs and r >= d: r < 2d
    *pos = 0;
  } else {
    *t = static_cast<uint32_t>(top_limbs(r, r.count - dl - 1) / divisor);
    *pos = shift - 1;
  }
}

// q += t at limb position pos.
void add_digit(bigint *q, uint32_t t, int32_t pos)
{
  bigint digit;
  bigint_zero(&digit);
  for (int32_t i = 0; i < pos; ++i) digit.limbs[i] = 0;
  digit.limbs[pos] = t;
  digit.count = static_cast<int16_t>(pos + 1);
  add_magnitude(q, digit);
}

// Copies text into buf when it fits with its terminating zero; otherwise the
// empty text. Returns whether it fitted.
bool put_text(char *buf, int64_t room, const char *text)
{
  int64_t n = static_cast<int64_t>(std::strlen(text));
  if (n + 1 > room) {
    if (room > 0) buf[0] = '\0';
    return false;
  }
  std::memcpy(buf, text, n + 1);
  return true;
}

int32_t text_special(int64_t bufsize, char *buf, const bigint &x)
{
  if (x.state == BIGINT_NAN) return put_text(buf, bufsize, "NAN") ? 4 : 0;
  if (x.state == BIGINT_ERROR) return put_text(buf, bufsize, "Error") ? 6 : 0;
  const char *text = x.sign < 0 ? "-Infinity" : "Infinity";
  if (!put_text(buf, bufsize, text)) return 0;
  return x.sign < 0 ? 10 : 9;
}

// Digits of |x| in base 16 or 10 by repeated division; returns 0 when they
// do not fit into room characters with the terminating zero.
int32_t text_digits(const bigint &x, uint32_t base, int64_t room, char *out)
{
  static const char kDigits[] = "0123456789ABCDEF";
  char reversed[80];
  int32_t n = 0;
  bigint r = x;
  r.sign = 1;
  bigint d;
  bigint_setuint64(&d, base);
  while (r.count > 0) {
    bigint q;
    bigint_divrem(&q, &r, &d);
    reversed[n++] = kDigits[r.count ? r.limbs[0] : 0];
    r = q;
  }
  if (n > room - 1) {
    out[0] = '\0';
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  out[n] = '\0';
  return n;
}

// The limbs from the top in decimal, separated by ":".
int32_t text_limbs(const bigint &x, int64_t room, char *out)
{
  int64_t used = 0;
  for (int32_t i = x.count - 1; i >= 0; --i) {
    const char *format = i == x.count - 1 ? "%u" : ":%u";
    int n = std::snprintf(out + used, static_cast<size_t>(room - used), format, x.limbs[i]);
    if (n < 0 || n >= room - used) return 0;
    used += n;
  }
  return static_cast<int32_t>(used);
}

}  // namespace

void bigint_zero(bigint *x)
{
  x->count = 0;
  x->sign = 1;
  x->state = BIGINT_FINITE;
}

void bigint_copy(bigint *dst, const bigint *src)
{
  if (dst == src) return;
  std::memcpy(dst->limbs, src->limbs, sizeof(uint32_t) * src->count);
  dst->count = src->count;
  dst->sign = src->sign;
  dst->state = src->state;
}

void bigint_setuint64(bigint *x, uint64_t v)
{
  bigint_zero(x);
  for (; v; v >>= 16) x->limbs[x->count++] = static_cast<uint32_t>(v & kLimbMask);
}

void bigint_setint64(bigint *x, int64_t v)
{
  uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  bigint_setuint64(x, magnitude);
  if (v < 0) x->sign = -1;
}

void bigint_setint32(bigint *x, int32_t v) { bigint_setint64(x, v); }

int32_t bigint_compare(const bigint *a, const bigint *b)
{
  if (a->sign != b->sign) return a->sign;
  return compare_magnitude(*a, *b) * a->sign;
}

void bigint_addsigned(bigint *x, const bigint *y, int32_t s)
{
  const bigint yy = *y;
  if (special_state(x, x->state, yy.state)) return;
  if (yy.state == BIGINT_INFINITE) {
    if (x->state == BIGINT_INFINITE && x->sign != s) {
      x->state = BIGINT_NAN;
      return;
    }
    if (x->state == BIGINT_FINITE) bigint_copy(x, &yy);
    x->state = BIGINT_INFINITE;
    x->sign = static_cast<int16_t>(s);
    return;
  }
  if (x->state == BIGINT_INFINITE) return;
  if (x->sign == s) {
    add_magnitude(x, yy);
    return;
  }
  if (compare_magnitude(*x, yy) >= 0) {
    int16_t sign = x->sign;
    subtract_magnitude(x, *x, yy);
    if (x->count) x->sign = sign;
  } else {
    subtract_magnitude(x, yy, *x);
    x->sign = static_cast<int16_t>(s);
  }
}

void bigint_add(bigint *x, const bigint *y) { bigint_addsigned(x, y, y->sign); }

void bigint_sub(bigint *x, const bigint *y) { bigint_addsigned(x, y, -y->sign); }

void bigint_mul(bigint *x, const bigint *y)
{
  const bigint yy = *y;
  if (special_state(x, x->state, yy.state)) return;
  int16_t sign = static_cast<int16_t>(x->sign * yy.sign);
  if (x->state == BIGINT_INFINITE || yy.state == BIGINT_INFINITE) {
    if (x->count != 0 && yy.count != 0) {
      x->state = BIGINT_INFINITE;
      x->sign = sign;
    } else {
      bigint_zero(x);
    }
    return;
  }
  if (x->count == 0) return;
  bigint acc;
  bigint_zero(&acc);
  for (int32_t j = 0; j < yy.count && acc.state == BIGINT_FINITE; ++j) {
    if (yy.limbs[j] == 0) continue;
    bigint partial = partial_product(*x, yy.limbs[j], j);
    bigint_addsigned(&acc, &partial, 1);
  }
  bigint_copy(x, &acc);
  x->sign = acc.count ? sign : 1;
  if (acc.state == BIGINT_INFINITE) x->sign = sign;
}

void bigint_divrem(bigint *q, bigint *r, const bigint *d)
{
  const bigint dd = *d;
  bigint_zero(q);
  if (special_state(q, r->state, dd.state)) {
    r->state = q->state;
    return;
  }
  if (dd.count == 0 || r->state != BIGINT_FINITE || dd.state != BIGINT_FINITE) {
    q->state = r->state = BIGINT_NAN;
    return;
  }
  r->sign = 1;
  while (compare_magnitude(*r, dd) >= 0) {
    uint32_t t = 0;
    int32_t pos = 0;
    trial_digit(*r, dd, &t, &pos);
    bigint product = partial_product(dd, t, pos);
    if (product.state != BIGINT_FINITE || compare_magnitude(product, *r) > 0) {
      q->state = r->state = BIGINT_ERROR;
      return;
    }
    subtract_magnitude(r, *r, product);
    add_digit(q, t, pos);
  }
}

void bigint_div(bigint *x, const bigint *y)
{
  const bigint yy = *y;
  if (special_state(x, x->state, yy.state)) return;
  if (yy.sign < 0 || yy.count == 0) {
    x->state = BIGINT_NAN;
    return;
  }
  if (yy.state == BIGINT_INFINITE) {
    if (x->state == BIGINT_INFINITE)
      x->state = BIGINT_NAN;
    else
      bigint_zero(x);
    return;
  }
  if (x->state == BIGINT_INFINITE) return;
  int16_t sign = x->sign;
  bigint r = *x;
  bigint q;
  bigint_divrem(&q, &r, &yy);
  if (q.count) q.sign = sign;
  if (sign < 0 && r.count != 0) bigint_addint64(&q, -1);
  bigint_copy(x, &q);
}

void bigint_adduint64(bigint *x, uint64_t v)
{
  bigint y;
  bigint_setuint64(&y, v);
  bigint_add(x, &y);
}

void bigint_addint64(bigint *x, int64_t v)
{
  bigint y;
  bigint_setint64(&y, v);
  bigint_add(x, &y);
}

void bigint_muluint64(bigint *x, uint64_t v)
{
  bigint y;
  bigint_setuint64(&y, v);
  bigint_mul(x, &y);
}

void bigint_divuint64(bigint *x, uint64_t v)
{
  bigint y;
  bigint_setuint64(&y, v);
  bigint_div(x, &y);
}

void bigint_mulint32(bigint *x, int32_t v)
{
  bigint y;
  bigint_setint32(&y, v);
  bigint_mul(x, &y);
}

void bigint_addprodint32(bigint *x, int32_t a, int32_t b)
{
  bigint p;
  bigint_setint32(&p, a);
  bigint_mulint32(&p, b);
  bigint_add(x, &p);
}

double bigint_todouble(const bigint *x)
{
  if (x->state == BIGINT_NAN || x->state == BIGINT_ERROR) return 0.0;
  if (x->state == BIGINT_INFINITE) {
    double inf = std::numeric_limits<double>::infinity();
    return x->sign < 0 ? -inf : inf;
  }
  double h = 0.0;
  for (int32_t i = x->count - 1; i >= 0; --i) h = h * kBase + x->limbs[i];
  return x->sign < 0 ? -h : h;
}

int32_t bigint_log2(const bigint *x)
{
  if (x->count == 0) return -1;
  uint32_t top = x->limbs[x->count - 1];
  int32_t bit = 31 - __builtin_clz(top ? top : 1);
  return 16 * (x->count - 1) + bit;
}

int32_t bigint_totext(int32_t mode, int64_t bufsize, char *buf, const bigint *x)
{
  if (bufsize <= 0) return 0;
  if (bufsize == 1) {
    buf[0] = '\0';
    return 0;
  }
  if (x->state != BIGINT_FINITE) return text_special(bufsize, buf, *x);
  if (x->count == 0) {
    buf[0] = '0';
    buf[1] = '\0';
    return 1;
  }
  int32_t sign = x->sign < 0 ? 1 : 0;
  if (sign) buf[0] = '-';
  char *out = buf + sign;
  int64_t room = bufsize - sign;
  int32_t n = 0;
  switch (mode) {
    case BIGINT_TEXT_HEX: n = text_digits(*x, 16, room, out); break;
    case BIGINT_TEXT_DECIMAL: n = text_digits(*x, 10, room, out); break;
    case BIGINT_TEXT_LIMBS: n = text_limbs(*x, room, out); break;
    default: out[0] = '\0'; return sign;
  }
  if (n == 0) {
    buf[0] = '\0';
    return 0;
  }
  return n + sign;
}
