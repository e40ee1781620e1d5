target_sources(app PRIVATE profiles/account_screen.h)
