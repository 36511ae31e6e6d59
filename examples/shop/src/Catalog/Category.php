<?php

declare(strict_types=1);

namespace Shop\Catalog;

enum Category: string
{
    case Books = 'books';
    case Music = 'music';
    case Games = 'games';

    public function label(): string
    {
        return match ($this) {
            Category::Books => 'Books',
            Category::Music => 'Music',
            Category::Games => 'Games',
        };
    }
}
