// Boost.Asio (with its TLS stream) and Boost.Beast compiled once for the whole build: their users
// are compiled with BOOST_ASIO_SEPARATE_COMPILATION and BOOST_BEAST_SEPARATE_COMPILATION (given by
// the kelvra::beast target), which leaves the libraries' own functions out of every unit that
// includes them, and link this unit instead.

#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
