target_link_libraries(${name} PRIVATE pixra_overlay pixra_state pixra_authoring Qt6::Gui)
