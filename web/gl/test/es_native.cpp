// The WebGL calls of the layer, natively: GLES 2 entry points fetched by name.
#include "es.h"

#define ES_DEFINE(r, n, p) r(*es_gl##n) p;
ES_CALLS(ES_DEFINE)
#undef ES_DEFINE

void es_load(void *(*get)(const char *))
{
#define ES_FETCH(r, n, p) es_gl##n = reinterpret_cast<r(*) p>(get("gl" #n));
    ES_CALLS(ES_FETCH)
#undef ES_FETCH
}
