<?php

namespace Shop\Support;

define('SHOP_VERSION', '1.0');

function money(int $cents, string $currency = 'EUR'): Money
{
    return new Money($cents, $currency);
}

function slugify(string $text): string
{
    $slug = strtolower(trim($text));
    $slug = preg_replace('/[^a-z0-9]+/', '-', $slug);
    return trim($slug, '-');
}

function apply_all(array $items, callable $callback): array
{
    $result = [];
    for ($i = 0; $i < count($items); $i++) {
        $result[] = $callback($items[$i]);
    }
    return $result;
}
