// Master-data library: topics add their sources through cmake/<topic>.cmake.
namespace tavro::masterdata {
}
