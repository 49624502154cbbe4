target_link_libraries(${name} PRIVATE pixra_catalogue_core)
