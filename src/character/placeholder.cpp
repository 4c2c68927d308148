// Intentionally empty until the library's first source lands.
