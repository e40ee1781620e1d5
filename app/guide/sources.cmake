# The XMLTV reader is expat: it visits a large guide in well under half the
# time of QXmlStreamReader on these machines.
find_package(EXPAT REQUIRED)
target_link_libraries(app_core PRIVATE EXPAT::EXPAT)
target_sources(app_core PRIVATE
  guide/epg_program.h guide/epg_program.cpp
  guide/utf8_sanitizer.h guide/utf8_sanitizer.cpp
  guide/gzip_reader.h guide/gzip_reader.cpp
  guide/xmltv_parser.h guide/xmltv_parser.cpp
  guide/guide_names.h guide/guide_names.cpp
  guide/guide_snapshot.h guide/guide_snapshot.cpp
  guide/epg_service.h guide/epg_service.cpp)
