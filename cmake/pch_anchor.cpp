// The translation unit the shared precompiled header of the libraries is built with.
