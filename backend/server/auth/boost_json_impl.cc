// The one translation unit that compiles Boost.JSON's implementation when the auth library is built alone.
#include <boost/json/src.hpp>
