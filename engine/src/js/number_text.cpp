// Reading numbers from text in scripts. Debian's MuJS (1.3.2) reads a whole
// number with a sign ("-1", "+3", " -12 ") as NaN, so `Number("-1")`,
// `parseFloat("-1")` and every comparison of a field value such as "-1" with
// a number go wrong; decimals and exponents ("-1.5", "-1e2") read correctly.
// The library calls this function through its symbol table, so the engine's
// definition takes the place of the library's: MuJS's own decimal reader
// takes the sign and whole numbers as well.
extern "C" {

double js_strtod(const char *text, char **end);

__attribute__((visibility("default"))) double js_stringtofloat(const char *text, char **end)
{
    return js_strtod(text, end);
}
}
