# The window layer's test program (its folders mirror platform/ui).
kx_test(platform_ui_tests platform_ui platform_ui)
