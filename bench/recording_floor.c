/* The least that reading a recording costs, for touchpanel's commands to be
 * set against (scripts/bench-recordings):
 *
 *   recording_floor make N FILE   writes a timed recording of N records: holds
 *                                 of 200 records with a few raw units of
 *                                 jitter, pen-ups between them, 100 a second
 *   recording_floor dump FILE     writes dump's exact text to standard output,
 *                                 formatted by hand
 *   recording_floor stats FILE    the per-hold means and standard deviations,
 *                                 in one pass and a few bytes of memory
 *
 * Plain C and one pass, with no checks beyond what the figures need. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Writes and reads files made of a 16-byte header and 24-byte entries, each a little-endian time
   in microseconds followed by four 16-bit fields: pressure, x, y and pad. One path generates such
   a file; the other two skip the header unchecked and stream entries through a static buffer,
   decoding fields with the same helper. Pressure alone decides whether a record belongs to a hold,
   and the state carried between records lives in locals, so entries must be taken in file order. */
static uint16_t get_u16(const unsigned char *bytes)
{
    return (uint16_t)(bytes[0] | bytes[1] << 8);
}

static int make(long count, const char *path)
{
    FILE *out = fopen(path, "wb");
    if (out == NULL)
        return 1;
    fwrite("touchpanel-ses1\n", 1, 16, out);
    unsigned seed = 1;
    /* Blocks of 200 alternate, starting with the pen up: records 0 to 199 have pressure 0, records
       200 to 399 have 400 to 449. */
    for (long i = 0; i < count; ++i) {
        unsigned char entry[24] = {0};
        uint64_t time = (uint64_t)i * 10000;
        for (int b = 0; b < 8; ++b)
            entry[b] = (unsigned char)(time >> (8 * b));
        /* The seed starts at 1 and unsigned arithmetic wraps, so the same count gives the same
           bytes on each run. */
        seed = seed * 1103515245u + 12345u;
        int pressed = (i / 200) % 2 == 1;
        uint16_t fields[4] = {(uint16_t)(pressed ? 400 + (seed >> 16) % 50 : 0),
                              (uint16_t)(2000 + (seed >> 8) % 41 - 20),
                              (uint16_t)(2000 + (seed >> 20) % 41 - 20), 0};
        for (int f = 0; f < 4; ++f) {
            entry[8 + 2 * f] = (unsigned char)(fields[f] & 0xff);
            entry[9 + 2 * f] = (unsigned char)(fields[f] >> 8);
        }
        fwrite(entry, 1, sizeof entry, out);
    }
    /* Closing flushes what is still buffered, so a failure there becomes status 1. */
    return fclose(out) != 0;
}

/* Writes decimal digits at the given place and returns the position just past them, with no
   terminator; callers chain on that pointer. */
static char *put_int(char *at, long long value)
{
    char digits[24];
    int count = 0;
    /* Negating in unsigned arithmetic keeps the most negative value from overflowing. */
    unsigned long long magnitude = value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    if (value < 0)
        *at++ = '-';
    /* Digits come out lowest first and are copied back reversed; testing after the first round
       makes zero print as 0. */
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

static int dump(FILE *in)
{
    /* The size is a multiple of 24, so no entry straddles two full reads; a cut entry at the end
       is dropped. */
    static unsigned char chunk[24 * 4096];
    char line[160];
    long long previous_ms = 0;
    int pending = 1, offset_x = 0, offset_y = 0, was_pressed = 0;
    long long index = 0, holds = 0;
    size_t got;
    fread(chunk, 1, 16, in);
    while ((got = fread(chunk, 1, sizeof chunk, in)) >= 24) {
        for (size_t at = 0; at + 24 <= got; at += 24) {
            const unsigned char *e = chunk + at;
            uint64_t time = 0;
            for (int b = 7; b >= 0; --b)
                time = time << 8 | e[b];
            int p = get_u16(e + 8), x = get_u16(e + 10), y = get_u16(e + 12), pad = get_u16(e + 14);
            /* Only the first pen-up record sets the offsets; pressed records before it are shown
               with offsets of 0. */
            int calibrates = pending && p == 0;
            if (calibrates) {
                /* Integer division drops the fraction: x 2000 gives 144000 / 3750 = 38, and y 2000
                   gives 108000 / 3750 = 28. */
                offset_x = (x * 80 - 16000) / 3750;
                offset_y = (y * 60 - 12000) / 3750;
                pending = 0;
            }
            /* Rounds to the nearest millisecond. Subtracting rounded times keeps errors from
               adding up: 1400 and 2800 us become 1 and 3 ms, printed as 1 and 2. */
            long long ms = (long long)((time + 500) / 1000);
            char *c = put_int(line, ms - previous_ms);
            previous_ms = ms;
            *c++ = ' ';
            c = put_int(c, p);
            *c++ = ' ';
            c = put_int(c, x);
            *c++ = ' ';
            c = put_int(c, y);
            *c++ = ' ';
            c = put_int(c, pad);
            /* At least one space is written even when the numbers already pass column 26. */
            do
                *c++ = ' ';
            while (c - line < 26);
            *c++ = '#';
            *c++ = ' ';
            c = put_int(c, ms / 1000);
            *c++ = '.';
            *c++ = (char)('0' + ms % 1000 / 100);
            *c++ = (char)('0' + ms % 100 / 10);
            *c++ = (char)('0' + ms % 10);
            *c++ = ' ';
            if (p != 0) {
                memcpy(c, "X:", 2);
                /* With offsets 38 and 28, x and y of 2000 give X 153 - 38 = 115 and Y 240 - 115 -
                   28 = 97. */
                c = put_int(c + 2, (x * 320 - 64000) / 3750 - offset_x);
                memcpy(c, ",Y:", 3);
                c = put_int(c + 3, 240 - (y * 240 - 48000) / 3750 - offset_y);
            } else {
                memcpy(c, "not pressed", 11);
                c += 11;
                if (calibrates) {
                    memcpy(c, "; calibrates: offsets ", 22);
                    c = put_int(c + 22, offset_x);
                    *c++ = ',';
                    c = put_int(c, offset_y);
                }
            }
            memcpy(c, " (record ", 9);
            /* Records are numbered from 0, holds from 1. */
            c = put_int(c + 9, index++);
            if (p != 0) {
                if (!was_pressed)
                    ++holds;
                memcpy(c, ", hold ", 7);
                c = put_int(c + 7, holds);
            }
            was_pressed = p != 0;
            *c++ = ')';
            *c++ = '\n';
            fwrite(line, 1, (size_t)(c - line), stdout);
        }
    }
    return 0;
}

static int stats(FILE *in)
{
    static unsigned char chunk[24 * 4096];
    size_t got, holds = 0, count = 0;
    double sx = 0, sy = 0, sxx = 0, syy = 0, last_sd = 0;
    fread(chunk, 1, 16, in);
    while ((got = fread(chunk, 1, sizeof chunk, in)) >= 24) {
        for (size_t at = 0; at + 24 <= got; at += 24) {
            const unsigned char *e = chunk + at;
            int p = get_u16(e + 8), x = get_u16(e + 10), y = get_u16(e + 12);
            if (p != 0) {
                ++count;
                /* The cast comes before the multiplication because 65535 squared does not fit a
                   32-bit int. */
                sx += x, sy += y, sxx += (double)x * x, syy += (double)y * y;
            } else if (count != 0) {
                double mx = sx / count, my = sy / count;
                /* Each deviation is the root of the mean square less the squared mean: 1999 and
                   2001 give sqrt(4000001 - 4000000) = 1. The x and y deviations are added
                   together. */
                last_sd = sqrt(sxx / count - mx * mx) + sqrt(syy / count - my * my);
                ++holds;
                count = 0, sx = sy = sxx = syy = 0;
            }
        }
    }
    printf("%zu holds, last sd %.3f\n", holds, last_sd);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "make") == 0)
        return make(atol(argv[2]), argv[3]);
    /* With any other argument count this stays NULL, so the tests below never touch a missing
       argv[1]; a file that cannot be opened also ends at the usage text. */
    FILE *in = argc == 3 ? fopen(argv[2], "rb") : NULL;
    if (in != NULL && strcmp(argv[1], "dump") == 0)
        return dump(in);
    if (in != NULL && strcmp(argv[1], "stats") == 0)
        return stats(in);
    fputs("usage: recording_floor make N FILE | dump FILE | stats FILE\n", stderr);
    return 2;
}
