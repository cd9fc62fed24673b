# Settings shared by every Yendra target.
add_library(yendra_settings INTERFACE)
target_compile_options(yendra_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(yendra_settings INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_CONTEXTLESS_CONNECT
    QT_NO_FOREACH QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(YENDRA_WERROR)
    target_compile_options(yendra_settings INTERFACE -Werror)
endif()
if(ENABLE_SANITIZERS)
    target_compile_options(yendra_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(yendra_settings INTERFACE -fsanitize=address,undefined)
endif()
