// The function arguments a filter makes of parameter values set by name, through the filter's
// own code (Instance): what the editor-file checks compare the descriptions against.
//   frei0r_arguments MODEL               name, type, word or former: a parameter a line
//   frei0r_arguments MODEL NAME=VALUE…   hue sat bright cont lightness, on one line
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <frei0r.h>
}

#include "frei0r/effects.h"
#include "frei0r/instance.h"

using namespace tinct::frei0r;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s tinctora|tinctessa|tinctivo [NAME=VALUE...]\n", argv[0]);
    return 2;
  }
  const std::string m = argv[1];
  const Effect effect = m == "tinctora"    ? Effect::kTinctora
                        : m == "tinctessa" ? Effect::kTinctessa
                                           : Effect::kTinctivo;
  if (m != Describe(effect).name) {
    std::fprintf(stderr, "no filter %s\n", argv[1]);
    return 2;
  }
  const int count = Describe(effect).paramCount;
  if (argc == 2) {
    for (int i = 0; i < count; ++i) {
      const ParamDescription* p = DescribeParam(effect, i);
      std::printf("%s\t%s\t%s\n", p->name, p->type == F0R_PARAM_STRING ? "string" : "double",
                  i < Describe(effect).ownParams ? "word" : "former");
    }
    return 0;
  }
  Instance inst(effect, 1, 1);
  for (int a = 2; a < argc; ++a) {
    const char* eq = std::strchr(argv[a], '=');
    const std::string name =
        eq ? std::string(argv[a], static_cast<size_t>(eq - argv[a])) : std::string(argv[a]);
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i) {
      if (name == DescribeParam(effect, i)->name) index = i;
    }
    if (!eq || index < 0) {
      std::fprintf(stderr, "%s has no parameter %s\n", argv[1], name.c_str());
      return 2;
    }
    if (DescribeParam(effect, index)->type == F0R_PARAM_STRING) {
      inst.SetText(index, eq + 1);
    } else {
      inst.SetValue(index, std::strtod(eq + 1, nullptr));
    }
  }
  const Settings s = inst.TransformForCurrentValues()->settings;
  std::printf("%.9g %.9g %.9g %.9g %d\n", s.hue, s.sat, s.bright, s.cont, s.lightness ? 1 : 0);
  return 0;
}
