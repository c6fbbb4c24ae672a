// The compiled parts of the header-only Boost libraries the programs use (JSON, URL): built once, into
// uvo_boost, which every program links.
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
