// The compiled parts of the header-only Boost libraries used by the server (JSON, URL), built once.
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
